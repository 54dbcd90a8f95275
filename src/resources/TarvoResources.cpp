/*
 * Registers the resources through a helper outside the namespace, where Q_INIT_RESOURCE must be
 * used.
 */
#include "resources/TarvoResources.h"

#include <QtGlobal>

static void InitQrc() { Q_INIT_RESOURCE(tarvo); }

namespace TarvoResources {

void Init() { InitQrc(); }

}  // namespace TarvoResources
