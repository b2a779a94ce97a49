/*
 * Rewrites the documents so that the files their entries name travel inside them, and puts them in
 * a new folder with the shader stubs and the music. RunPack checks the target, passes one Packer
 * through PackDocument for each document, copies the rest only if those succeeded, and removes the
 * folder again on failure. PackDocument parses a document, lets the Packer edit the tree in place
 * and writes that same tree back out. Counts and file names build up in the Packer across
 * documents, while its allocator is set anew for each.
 */
#include "app/pack/Pack.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/MusicFile.h"
#include "app/Options.h"
#include "core/Logger.h"
#include "core/System.h"
#include "document/Base64.h"
#include "document/EnumMapper.h"
#include "document/FilePayloads.h"
#include "document/JSONDeserializer.h"
#include "document/JsonMember.h"
#include "platform/DebugOutput.h"
#include "platform/File.h"
#include "platform/Text.h"

using namespace core;
using namespace document;

namespace app {

namespace {

namespace fs = std::filesystem;
using rapidjson::Value;

constexpr int kFailure = 1;
// Read relative to the working folder and written under the same names in the target. An absolute
// name here would make `out / name` discard `out`.
constexpr const char* kDocuments[] = {"loading.qmx", "demo.qmx"};
constexpr const char* kShaderFolder = "engine/main";
// No GL is asked: the sides the loader would refuse it refuses again when
// the packed production plays.
constexpr int32_t kMaxSide = 65536;

// Only what went wrong is worth a line: packing reads every file, and says
// so at Info level.
void ProblemsToStandardError(void*, LogRecord record) {
  if (record.level < LogLevel::Warning) return;
  platform::WriteDebugOutput(WithSubject(record).c_str());
}

struct Packer {
  // Belongs to the document being packed and dies with it, so PackDocument sets it before
  // EmbedFiles runs. What is added to a tree must come from that tree's own allocator.
  rapidjson::Document::AllocatorType* allocator = nullptr;
  // Handed to the three readers and kept from one document to the next; its size is the file count
  // of the closing message.
  std::vector<std::string> namedFiles;
  int embedded = 0;
  int errors = 0;

  void Replace(Value& entry, const char* key, Value value) {
    entry.RemoveMember(key);
    entry.AddMember(Value(key, *allocator), value, *allocator);
  }

  // Takes out the reference and any payload the entry already had: AddMember does not look for an
  // existing name, so a leftover "width" would end up in the document twice. Call it after the
  // reader, which needs the entry with its "file" still in place.
  void DropFileMembers(Value& entry, std::initializer_list<const char*> embeddedKeys) {
    entry.RemoveMember("file");
    entry.RemoveMember("mesh");
    for (const char* key : embeddedKeys) entry.RemoveMember(key);
  }

  // The entry is edited only once the image is decoded, so a failed read changes nothing here and
  // is counted by EmbedFiles.
  bool EmbedTexture(Value& entry, int32_t id) {
    DecodedImage image;
    if (!ReadTextureFile(entry, id, kMaxSide, &namedFiles, &image)) return false;
    DropFileMembers(entry, {"width", "height", "type", "base64"});
    entry.AddMember("width", image.width, *allocator);
    entry.AddMember("height", image.height, *allocator);
    entry.AddMember("type", Value(kTextureFormatNames.GetStringFromEnum(image.format), *allocator), *allocator);
    const std::string base64 = Base64Encode(image.pixels.get(), image.bytes);
    // The text is copied into the allocator because `base64` is gone long before the tree is
    // written.
    entry.AddMember("base64", Value(base64.c_str(), static_cast<rapidjson::SizeType>(base64.size()), *allocator),
                    *allocator);
    return true;
  }

  bool EmbedMesh(Value& entry, int32_t id) {
    ImportedMesh mesh;
    if (!ReadMeshFile(entry, id, &namedFiles, &mesh)) return false;
    DropFileMembers(entry, {"format", "vertexcount", "vertices", "indexcount", "indices"});
    entry.AddMember("format", kImportedVertexFormat, *allocator);
    // Counts vertices, whereas the "vertices" array below holds single floats, so the two numbers
    // are not interchangeable.
    entry.AddMember("vertexcount", static_cast<uint64_t>(mesh.VertexCount()), *allocator);
    Value vertices(rapidjson::kArrayType);
    // RapidJSON's pool allocator does not free the blocks a growing array leaves behind, so the
    // final size is reserved first.
    vertices.Reserve(static_cast<rapidjson::SizeType>(mesh.vertices.size()), *allocator);
    // Widening a float to double is exact: 0.1f is kept as 0.10000000149011612, which narrows back
    // to the same float.
    for (float v : mesh.vertices) vertices.PushBack(Value(static_cast<double>(v)), *allocator);
    entry.AddMember("vertices", vertices, *allocator);
    entry.AddMember("indexcount", static_cast<uint64_t>(mesh.indices.size()), *allocator);
    Value indices(rapidjson::kArrayType);
    indices.Reserve(static_cast<rapidjson::SizeType>(mesh.indices.size()), *allocator);
    for (uint32_t i : mesh.indices) indices.PushBack(i, *allocator);
    entry.AddMember("indices", indices, *allocator);
    return true;
  }

  bool EmbedStub(Value& entry, int32_t id) {
    std::string source;
    if (!ReadStubFile(entry, id, &namedFiles, &source)) return false;
    DropFileMembers(entry, {"source"});
    // The length is passed along, so the source is not cut at a zero byte.
    entry.AddMember("source", Value(source.c_str(), static_cast<rapidjson::SizeType>(source.size()), *allocator),
                    *allocator);
    return true;
  }

  // Every entry with a "file" of a class that reads one is given the
  // payload that file holds.
  void EmbedFiles(Value& nodes) {
    for (rapidjson::SizeType index = 0; index < nodes.Size(); ++index) {
      Value& entry = nodes[index];
      const Value* type = entry.IsObject() ? JsonMember(entry, "node") : nullptr;
      const Value* id = entry.IsObject() ? JsonMember(entry, "id") : nullptr;
      // An entry that is no object, lacks a string "node" or an integer "id", or names no file
      // stays as it is and counts as neither embedded nor an error.
      if (!type || !type->IsString() || !id || !id->IsInt() || !JsonMember(entry, "file")) continue;
      LogSubjectScope subject(nullptr, nullptr);
      // Ties what the readers log to the entry's place in the array, counted from 0.
      subject.SetEntry(static_cast<int64_t>(index));
      const std::string typeName(type->GetString(), type->GetStringLength());
      bool done;
      if (typeName == "Texture") {
        done = EmbedTexture(entry, id->GetInt());
      } else if (typeName == "Static Mesh") {
        done = EmbedMesh(entry, id->GetInt());
      } else if (typeName == "Stub") {
        done = EmbedStub(entry, id->GetInt());
      } else {
        continue;  // the loader warns of a member its class does not read
      }
      // A failure does not end the loop, so one run reports the problems of all the entries.
      done ? ++embedded : ++errors;
    }
  }
};

bool WriteWhole(const fs::path& path, const char* data, size_t size) {
  FILE* file = platform::OpenFileForWrite(path.wstring());
  // A close that fails counts as a failed write, since buffered bytes may reach the disk only then
  // and a full disk shows up there.
  bool written = file && std::fwrite(data, 1, size, file) == size;
  if (file && std::fclose(file) != 0) written = false;
  if (!written) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"Pack::WriteDocument"), "Cannot write '%s'.",
                  platform::Utf8FromPath(path).c_str());
  }
  return written;
}

bool PackDocument(const char* name, const fs::path& out, Packer* packer) {
  LogSubjectScope subject(InternFileName(name), nullptr);
  std::string text;
  if (!System::ReadTextFile(platform::PathFromUtf8(name).wstring(), &text)) return false;
  rapidjson::Document dom;
  if (!ParseDocumentTree(text, dom)) return false;
  // JsonMember returns a const pointer, but `dom` itself is not const, so editing through the cast
  // is defined.
  Value* nodes = dom.IsObject() ? const_cast<Value*>(JsonMember(dom, "nodes")) : nullptr;
  if (!nodes || !nodes->IsArray()) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"Pack::PackDocument"),
                  "It is not a document the player can read; run player --check to see why.");
    return false;
  }
  packer->allocator = &dom.GetAllocator();
  // The count runs on across documents, so this one's failures are the difference: 2 before and 3
  // after means one here, and the document is not written.
  const int errorsBefore = packer->errors;
  packer->EmbedFiles(*nodes);
  if (packer->errors != errorsBefore) return false;
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  dom.Accept(writer);
  return WriteWhole(out / name, buffer.GetString(), buffer.GetSize());
}

bool CopyInto(const fs::path& from, const fs::path& to) {
  std::error_code code;
  // fs::copy makes the last folder of a path but not its parents: copying to out/engine/main needs
  // out/engine first. An error here skips the copy and is the one logged.
  fs::create_directories(to.parent_path(), code);
  if (!code) fs::copy(from, to, fs::copy_options::recursive, code);
  if (!code) return true;
  Logger::Print(LogLevel::Error, LOG_PREFIX(L"Pack::Copy"), "Cannot copy '%s' to '%s': %s.",
                platform::Utf8FromPath(from).c_str(), platform::Utf8FromPath(to).c_str(), code.message().c_str());
  return false;
}

bool IsEmptyOrAbsent(const fs::path& folder) {
  std::error_code code;
  if (!fs::exists(folder, code)) return true;
  // is_directory is asked first because is_empty is also true of a file of zero bytes, which must
  // be refused as a target.
  return fs::is_directory(folder, code) && fs::is_empty(folder, code);
}

}  // namespace

int RunPack(const PlayerOptions& options) {
  // Added before the first check, so that a refused target is reported through it too.
  Logger::AddSink(LogSink(nullptr, &ProblemsToStandardError));
  const fs::path out = platform::PathFromUtf8(options.packFolder);
  if (!IsEmptyOrAbsent(out)) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"RunPack"),
                  "Cannot pack into '%s': it is not an empty folder; name a new one.", options.packFolder.c_str());
    return kFailure;
  }
  std::error_code code;
  fs::create_directories(out, code);
  if (code) {
    Logger::Print(LogLevel::Error, LOG_PREFIX(L"RunPack"), "Cannot make the folder '%s': %s.",
                  options.packFolder.c_str(), code.message().c_str());
    return kFailure;
  }
  Packer packer;
  bool packed = true;
  // The call stands left of `&&` so that the second document is still tried after the first fails,
  // and its problems are logged in the same run.
  for (const char* document : kDocuments) packed = PackDocument(document, out, &packer) && packed;
  packed = packed && CopyInto(kShaderFolder, out / kShaderFolder);
  const std::string music = MusicFileName();
  // A production without its music file is packed all the same; only a copy that fails undoes the
  // pack.
  if (packed && fs::exists(music, code)) packed = CopyInto(music, out / music);
  if (!packed) {
    // Half a production would play as if it were whole.
    fs::remove_all(out, code);
    // Counts entries only: after a failed write or copy, which logs its own line, it can be 0.
    platform::SayLine("player: nothing packed: %d of the named files could not be embedded.", packer.errors);
    return kFailure;
  }
  platform::WriteStandardOutput("player: packed the production into '" + options.packFolder +
                                "': " + std::to_string(packer.embedded) + " payloads embedded from " +
                                std::to_string(packer.namedFiles.size()) + " files.\n");
  return 0;
}

}  // namespace app
