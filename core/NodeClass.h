#pragma once

#include <string>
#include <unordered_map>
#include <vector>

class Node;

// Creates nodes of one class from its document type name. Each record is a
// static object that registers itself before main runs.
class NodeClass {
 public:
  explicit NodeClass(const char* name);
  virtual ~NodeClass() = default;
  NodeClass(const NodeClass&) = delete;
  NodeClass& operator=(const NodeClass&) = delete;

  const std::string& GetName() const { return name_; }
  // A new node in its default state; the caller owns it.
  virtual Node* Create() const = 0;

 private:
  std::string name_;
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
