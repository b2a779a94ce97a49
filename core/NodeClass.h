#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace document {
class PayloadSource;
}

namespace core {

class Node;

// "float", "vec3", "texture", "Scene", ...: what a slot takes or a node is,
// as a maker reads it.
const char* NodeTypeName(int32_t type);

// What a maker reads about a node type: the reference is made from these
// and the slots a new node of the class has, so the two cannot drift apart.
struct NodeClassDoc {
  struct SlotLine {
    const char* slot;
    const char* text;  // what it does, with its unit and the values it takes
    // Left out of a document, its default is seldom what was meant.
    bool mustBeSet = false;
  };
  // The JSON value a payload key holds, for the document schema.
  enum class Json { Number, Integer, String, Vec3, Vec4, Numbers, Indices, SplineKeys, NameOrIndex };
  struct PayloadKey {
    const char* key;
    Json json;
    const char* layout;  // the JSON value and what it means
    bool required = false;
    // A key that stands in for the required ones: the payload is read from
    // a file instead of the entry.
    bool instead = false;
  };
  const char* summary = "";
  std::vector<SlotLine> slots;
  // Members of the node's entry besides "node", "id", "name", "position" and
  // "slots".
  std::vector<PayloadKey> payload;
  // Every input slot must be set: slots made from the node's own payload,
  // such as a stub's parameters.
  bool everySlotMustBeSet = false;
  // Its slots are a stub's parameters, described by the stub itself.
  bool slotsFromStub = false;
};

class Node;

// Reads a node's payload from its document entry (see document/
// PayloadSource.h); each class with a payload brings its own.
using PayloadReader = void (*)(document::PayloadSource& source, Node* node);

// Creates nodes of one class from its document type name. Each record is a
// static object that registers itself before main runs.
class NodeClass {
 public:
  explicit NodeClass(const char* name, NodeClassDoc doc = {}, PayloadReader reader = nullptr);
  virtual ~NodeClass() = default;
  NodeClass(const NodeClass&) = delete;
  NodeClass& operator=(const NodeClass&) = delete;

  const std::string& GetName() const { return name_; }
  const NodeClassDoc& GetDoc() const { return doc_; }
  // The members an entry of any class may have besides its payload.
  static constexpr const char* kEntryMembers[] = {"node", "id", "name", "position", "slots"};
  // Whether an entry of this class reads the member `key`.
  bool ReadsMember(const std::string& key) const;
  // Every member an entry of this class reads.
  std::vector<std::string> MemberNames() const;
  // Whether any slot of the class must be set in a document.
  bool HasSlotsToBeSet() const { return hasSlotsToBeSet_; }
  // A new node in its default state; the caller owns it.
  virtual Node* Create() const = 0;
  // Null for a class whose entries hold no payload.
  PayloadReader GetPayloadReader() const { return reader_; }

 private:
  std::string name_;
  NodeClassDoc doc_;
  PayloadReader reader_;
  bool hasSlotsToBeSet_;
};

template <class T>
class NodeClassOf : public NodeClass {
 public:
  using NodeClass::NodeClass;
  Node* Create() const override { return new T(); }
};

class NodeClassRegistry {
 public:
  static NodeClassRegistry& Get();
  void Register(const NodeClass* nodeClass);
  const NodeClass* Find(const std::string& name) const;
  std::vector<std::string> GetNames() const;

 private:
  std::unordered_map<std::string, const NodeClass*> classes_;
};

}  // namespace core
