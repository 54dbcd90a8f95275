#include "BoxJob.h"

BoxJob::~BoxJob() = default;

void BoxJob::Cancel() {}
