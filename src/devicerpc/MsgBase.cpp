/*
 * Supplies the default Cancel, which does nothing, so a message without a wait to end need not
 * override it.
 */
#include "MsgBase.h"

MsgBase::~MsgBase() = default;

void MsgBase::Cancel() {}
