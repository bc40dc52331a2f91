// A DLL that declares nothing: no assembly.
extern "C" __declspec(dllexport) int PlainFunction() { return 1; }
