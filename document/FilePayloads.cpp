/*
 * Turns the file an entry names in its "file" member into a decoded image, an imported mesh or
 * source text. Each of the three readers checks the entry's members first, then loads the bytes
 * through ReadNamedFile and hands them on to be decoded, imported or converted. A reader that
 * returns false has already logged why. The list `namedFiles` is shared with the callback that
 * model imports use, so files a model pulls in land beside the model itself.
 */
#include "document/FilePayloads.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "core/Logger.h"
#include "core/ProductionFile.h"
#include "core/System.h"
#include "document/EnumMapper.h"
#include "document/JsonMember.h"

using namespace core;

namespace document {

using rapidjson::Value;

namespace {

// Reasons are fragments that follow a colon and get their full stop here, as in "Node 7: payload
// skipped, file 'a.png': the file is empty."
void ReportFile(int32_t id, const std::string& name, const std::string& reason) {
  Logger::Print(LogLevel::Error, LOG_PREFIX(L"ReportFile"), "Node %d: payload skipped, file '%s': %s.", id,
                name.c_str(), reason.c_str());
}

// The "file" member's text, or false (logged) when it is not a string.
bool FileName(const Value& entry, int32_t id, std::string* name) {
  const Value* file = JsonMember(entry, "file");
  if (file && file->IsString()) {
    name->assign(file->GetString(), file->GetStringLength());
    return true;
  }
  Logger::Print(LogLevel::Error, LOG_PREFIX(L"FileName"), "Node %d: payload skipped, it has no string member 'file'.",
                id);
  return false;
}

// Embedded payload keys beside "file" would be lost without a word.
void ReportKeysBesideFile(const Value& entry, int32_t id, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    if (!JsonMember(entry, key)) continue;
    Logger::Print(LogLevel::Warning, LOG_PREFIX(L"ReportKeysBesideFile"),
                  "Node %d: ignored member '%s': the payload comes from 'file'.", id, key);
  }
}

// A missing "mesh" succeeds and leaves the selection at its defaults. A string picks by name, an
// integer by index; 1.5, 2.0 or true fails, since rapidjson holds a number written with a decimal
// point as a double.
bool ReadSelection(const Value& entry, int32_t id, ModelSelection* selection) {
  const Value* mesh = JsonMember(entry, "mesh");
  if (!mesh) return true;
  if (mesh->IsString()) {
    selection->by = ModelSelection::By::kName;
    selection->name.assign(mesh->GetString(), mesh->GetStringLength());
    return true;
  }
  if (mesh->IsInt64()) {
    selection->by = ModelSelection::By::kIndex;
    selection->index = mesh->GetInt64();
    return true;
  }
  Logger::Print(LogLevel::Error, LOG_PREFIX(L"ReadSelection"),
                "Node %d: payload skipped, member 'mesh' is neither a name nor a number.", id);
  return false;
}

// Keeps the order of first mention. Names are compared as exact text, so two spellings of one path
// make two entries.
void Remember(std::vector<std::string>* namedFiles, const std::string& name) {
  if (std::find(namedFiles->begin(), namedFiles->end(), name) == namedFiles->end()) namedFiles->push_back(name);
}

// The files a model names besides itself, read the same checked way.
ModelFileReader ReaderRemembering(std::vector<std::string>* namedFiles) {
  // The callback keeps the bare pointer, so the list must outlive it. It passes a failure's reason
  // back without logging, which leaves the one log line to the reader that started the import.
  return [namedFiles](const std::string& name, std::vector<uint8_t>* bytes, std::string* reason) {
    Remember(namedFiles, name);
    return ProductionFile::Read(name, bytes, reason);
  };
}

bool ReadNamedFile(const std::string& name, int32_t id, std::vector<std::string>* namedFiles,
                   std::vector<uint8_t>* bytes) {
  // Listed before the read, so that a file that cannot be read is listed too.
  Remember(namedFiles, name);
  std::string reason;
  if (ProductionFile::Read(name, bytes, &reason)) return true;
  ReportFile(id, name, reason);
  return false;
}

}  // namespace

bool ReadTextureFile(const Value& entry, int32_t id, int32_t maxSide, std::vector<std::string>* namedFiles,
                     DecodedImage* image) {
  std::string name;
  if (!FileName(entry, id, &name)) return false;
  ReportKeysBesideFile(entry, id, {"width", "height", "base64"});
  int32_t format = kImageNaturalFormat;
  if (const Value* type = JsonMember(entry, "type")) {
    const std::string typeName = type->IsString() ? std::string(type->GetString(), type->GetStringLength()) : "";
    format = kTextureFormatNames.GetEnumFromString(typeName);
    // The lookup's answer for an unknown name equals kImageNaturalFormat, so this check has to
    // stay inside the block: passed on, a misspelt type would load in the file's own format.
    if (format < 0) {
      Logger::Print(LogLevel::Error, L"[JSONDeserializer::DeserializeTextureNode():172]: ", "Unknown texture type: %s",
                    typeName.c_str());
      return false;
    }
  }
  ModelSelection selection;
  // Judged for a plain image as well, where nothing uses it: "mesh": true drops the payload even
  // beside a PNG.
  if (!ReadSelection(entry, id, &selection)) return false;
  std::vector<uint8_t> bytes;
  if (!ReadNamedFile(name, id, namedFiles, &bytes)) return false;
  std::string reason;
  if (IsModelFileName(name)) {
    std::vector<uint8_t> encoded;
    if (!ImportModelImage(name, bytes, selection, ReaderRemembering(namedFiles), &encoded, &reason)) {
      ReportFile(id, name, reason);
      return false;
    }
    bytes = std::move(encoded);
  }
  if (DecodeImageFile(bytes.data(), bytes.size(), format, maxSide, image, &reason)) return true;
  ReportFile(id, name, reason);
  return false;
}

bool ReadMeshFile(const Value& entry, int32_t id, std::vector<std::string>* namedFiles, ImportedMesh* mesh) {
  std::string name;
  if (!FileName(entry, id, &name)) return false;
  ReportKeysBesideFile(entry, id, {"format", "vertexcount", "vertices", "indexcount", "indices"});
  ModelSelection selection;
  if (!ReadSelection(entry, id, &selection)) return false;
  if (!IsModelFileName(name)) {
    // ReadNamedFile is not reached for this name, so it is listed here.
    Remember(namedFiles, name);
    ReportFile(id, name, "a mesh is read from a \".gltf\", \".glb\" or \".obj\" file");
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!ReadNamedFile(name, id, namedFiles, &bytes)) return false;
  std::string reason;
  if (!ImportModelMesh(name, bytes, selection, ReaderRemembering(namedFiles), mesh, &reason)) {
    ReportFile(id, name, reason);
    return false;
  }
  // Dividing the limit avoids a product that could overflow. With 8 floats a vertex, say, up to
  // 268435455 vertices would pass. `mesh` is already filled when this fails, so callers must go by
  // the return value.
  if (mesh->VertexCount() > static_cast<size_t>(INT32_MAX) / kImportedVertexFloats ||
      mesh->indices.size() > static_cast<size_t>(INT32_MAX)) {
    ReportFile(id, name, "it holds more vertices or indices than a mesh may have");
    return false;
  }
  return true;
}

bool ReadStubFile(const Value& entry, int32_t id, std::vector<std::string>* namedFiles, std::string* source) {
  std::string name;
  if (!FileName(entry, id, &name)) return false;
  ReportKeysBesideFile(entry, id, {"source"});
  std::vector<uint8_t> bytes;
  if (!ReadNamedFile(name, id, namedFiles, &bytes)) return false;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (System::TextFromBytes(text, source)) return true;
  ReportFile(id, name, "is UTF-16 text; save it as UTF-8 to use it");
  return false;
}

}  // namespace document
