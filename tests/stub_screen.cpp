// A screen's shared object that needs a library the dynamic loader cannot find.
int stub_library_value();

extern "C" [[gnu::visibility("default")]] int stub_screen_value()
{
    return stub_library_value();
}
