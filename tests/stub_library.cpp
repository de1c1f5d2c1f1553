// A shared library that the stub screen needs and that the tests keep out of its reach.
int stub_library_value()
{
    return 7;
}
