// The Qt raster engine fills and copies large images on its own pool threads and hands
// the work over with synchronisation ThreadSanitizer cannot see inside the
// uninstrumented Qt libraries. Reports whose stacks lie in Qt are left out; the
// toolkit itself runs on one thread.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libQt6Core.so\n"
         "race:libQt6Gui.so\n";
}
