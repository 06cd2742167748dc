#include "resources/resources.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace res {
namespace {

struct Entry {
  const ResourceRegistration* owner;
  std::string_view type;
  int id;
  ResourceBytes bytes;
  bool hidden;
};

// Function-local statics: registrations run during static initialisation, in any order of files.
std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}
std::vector<Entry>& Registry() {
  static std::vector<Entry> entries;
  return entries;
}

void Add(const ResourceRegistration* owner, std::string_view type, int id, ResourceBytes bytes, bool hidden) {
  std::lock_guard lock(RegistryMutex());
  Registry().push_back(Entry{owner, type, id, bytes, hidden});
}

void Remove(const ResourceRegistration* owner) {
  std::lock_guard lock(RegistryMutex());
  auto& entries = Registry();
  entries.erase(std::remove_if(entries.begin(), entries.end(), [owner](const Entry& e) { return e.owner == owner; }),
                entries.end());
}

}  // namespace

ResourceRegistration::ResourceRegistration(std::string type, int id, ResourceBytes bytes)
    : m_type(std::move(type)), m_id(id), m_bytes(bytes) {
  // A null data pointer marks a hider (see ResourceHider); a real resource may still be empty.
  Add(this, m_type, m_id, m_bytes, m_bytes.data() == nullptr);
}

ResourceRegistration::~ResourceRegistration() { Remove(this); }

std::optional<ResourceBytes> FindResource(std::string_view type, int id) {
  std::lock_guard lock(RegistryMutex());
  const auto& entries = Registry();
  // The latest registration wins, so a test can shadow a linked resource and restore it by scope.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (it->id == id && it->type == type) {
      if (it->hidden) return std::nullopt;
      return it->bytes;
    }
  }
  return std::nullopt;
}

ResourceHider::ResourceHider(std::string type, int id) : m_blank(std::move(type), id, ResourceBytes{}) {}
ResourceHider::~ResourceHider() = default;

}  // namespace res
