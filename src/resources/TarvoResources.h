#pragma once

namespace TarvoResources {

// Registers the pictures (":/pics/...") of this static library; call once before the first window.
void Init();

}  // namespace TarvoResources
