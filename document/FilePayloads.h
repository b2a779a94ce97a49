#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <vector>

#include "document/ImageFile.h"
#include "document/ModelFile.h"

namespace document {

// The payloads an entry names by its "file" member, read as the loader
// reads them and as a packed production embeds them. Each logs a failure
// once, as the node's, naming the file and what is wrong, and adds every
// file it reads (or tried to) to `namedFiles`, each once.

// A Texture's image: its "file" is an image, or a model whose base colour
// image is read ("mesh" picks whose); "type" chooses the format.
bool ReadTextureFile(const rapidjson::Value& entry, int32_t id, int32_t maxSide, std::vector<std::string>* namedFiles,
                     DecodedImage* image);

// A Static Mesh's model, or the part of it "mesh" picks.
bool ReadMeshFile(const rapidjson::Value& entry, int32_t id, std::vector<std::string>* namedFiles, ImportedMesh* mesh);

// A Stub's source text.
bool ReadStubFile(const rapidjson::Value& entry, int32_t id, std::vector<std::string>* namedFiles, std::string* source);

}  // namespace document
