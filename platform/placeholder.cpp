// Keeps the platform library non-empty until its services land.
namespace platform {
int PlatformPlaceholder() { return 0; }
}  // namespace platform
