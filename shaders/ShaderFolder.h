#pragma once

#include <string>

namespace shaders {

// Adds every ".shader" file under `folder` (which ends with "/") and its
// sub-folders to the stub library, named by its path below `folder`
// without the extension: "post/blur" for folder + "post/blur.shader".
void ScanShaderFolder(const std::wstring& folder);

}  // namespace shaders
