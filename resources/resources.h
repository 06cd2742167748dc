// The program's own resources, found by type and id. Their bytes are linked into an executable at build
// time (a generated source registers each one before main runs); a program that links none finds none.
#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace res {

// The bytes of a resource; valid for as long as its registration lives (for linked resources: always).
using ResourceBytes = std::span<const unsigned char>;

// The most recently registered resource of this type and id, if any. The bytes are read only.
std::optional<ResourceBytes> FindResource(std::string_view type, int id);

// Makes a resource visible to FindResource for the lifetime of this object. Generated sources hold one at
// namespace scope; tests create one on the stack to supply (or shadow) a resource.
class ResourceRegistration {
 public:
  ResourceRegistration(std::string type, int id, ResourceBytes bytes);
  ~ResourceRegistration();
  ResourceRegistration(const ResourceRegistration&) = delete;
  ResourceRegistration& operator=(const ResourceRegistration&) = delete;

 private:
  std::string m_type;
  int m_id;
  ResourceBytes m_bytes;
};

// Hides every resource of this type and id for the lifetime of this object, so that a test can run as a
// program built without it.
class ResourceHider {
 public:
  ResourceHider(std::string type, int id);
  ~ResourceHider();
  ResourceHider(const ResourceHider&) = delete;
  ResourceHider& operator=(const ResourceHider&) = delete;

 private:
  ResourceRegistration m_blank;
};

}  // namespace res
