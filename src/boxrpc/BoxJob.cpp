/*
 * Gives jobs a Cancel() that does nothing unless overridden.
 */
#include "boxrpc/BoxJob.h"

BoxJob::~BoxJob() = default;

void BoxJob::Cancel() {}
