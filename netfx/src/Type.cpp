/*
 * Keeps the runtime's type objects and turns an assembly-qualified name into one of them. Built-in
 * types are made on first use; declared types come from DLLs whose exported function fills an
 * Assembly through the builders. A lookup splits the name, takes the registry's lock, finds or
 * loads the assembly, picks the type by exact name and runs its initialiser before returning it.
 * Loaded assemblies and load failures are kept for the whole process, so a repeated lookup gives
 * the same Type object or raises the same failure again.
 */
#include <windows.h>

#include <map>
#include <memory>
#include <mutex>

#include "Internal.h"

namespace System {

using detail::Concat;
using detail::MakeRuntimeType;

namespace {

const Ref<Type>& TypeOfValueType() {
  static const Ref<Type> type = MakeRuntimeType("System.ValueType", TypeOfObject(), false);
  return type;
}

}  // namespace

const Ref<Type>& TypeOfObject() {
  // The null base ends every chain that IsInstanceOfType walks. Being function-local, these
  // statics are built on first use, so a derived type can ask for its base at any time without
  // depending on initialisation order between files.
  static const Ref<Type> type = MakeRuntimeType("System.Object", nullptr, false);
  return type;
}

const Ref<Type>& TypeOfString() {
  static const Ref<Type> type = MakeRuntimeType("System.String", TypeOfObject(), false);
  return type;
}

const Ref<Type>& TypeOfArray() {
  static const Ref<Type> type = MakeRuntimeType("System.Object[]", TypeOfObject(), false);
  return type;
}

const Ref<Type>& TypeOfVoid() {
  static const Ref<Type> type = MakeRuntimeType("System.Void", TypeOfValueType(), true);
  return type;
}

const Ref<Type>& TypeOfBoxed(BoxedValue::Kind kind) {
  // The kind is used directly as an index, so these rows must stay in the order of the Kind
  // enumerators, and a new kind needs its row here.
  static const Ref<Type> types[] = {
      MakeRuntimeType("System.Boolean", TypeOfValueType(), true),
      MakeRuntimeType("System.Int32", TypeOfValueType(), true),
      MakeRuntimeType("System.Int64", TypeOfValueType(), true),
      MakeRuntimeType("System.Single", TypeOfValueType(), true),
      MakeRuntimeType("System.Double", TypeOfValueType(), true),
  };
  return types[static_cast<int>(kind)];
}

Type::Type(Ref<String> fullName, Ref<Type> baseType, bool isValueType, const Type* byRefElement)
    : fullName_(std::move(fullName)),
      baseType_(std::move(baseType)),
      isValueType_(isValueType),
      byRefElement_(byRefElement) {}

Type::~Type() = default;

// Builds the by-reference type once and then returns the same object, because types are compared
// by address. System.Double gives "System.Double&", with no base type. The element holds a counted
// reference to it and passes only a plain pointer to itself, which avoids a reference cycle.
Ref<Type> Type::MakeByRefType() const {
  if (IsByRef()) throw ArgumentException(MakeString("A by-reference type has no by-reference type."));
  // One mutex serves all types. The check of byRefType_ has to stay under it, or two threads could
  // each create a type and break the identity.
  static std::mutex lock;
  std::lock_guard<std::mutex> hold(lock);
  if (!byRefType_) byRefType_ = gcnew<Type>(Concat({fullName_->View(), u"&"}), nullptr, false, this);
  return byRefType_;
}

// Walks from the object's own type up through its bases, comparing addresses. A boxed Int32 passes
// System.Int32, System.ValueType and System.Object, so it is an instance of all three. Null is an
// instance of nothing.
bool Type::IsInstanceOfType(const Ref<Object>& o) const {
  if (!o) return false;
  const Ref<Type> actual = o->GetType();
  for (const Type* t = actual.get(); t; t = t->baseType_.get())
    if (t == this) return true;
  return false;
}

Ref<Reflection::MethodInfo> Type::GetMethod(const Ref<String>& name) const {
  if (!name) throw ArgumentNullException(MakeString("name"));
  Ref<Reflection::MethodInfo> found;
  // The scan goes on after a match, since a second method of the same name must raise instead of
  // being silently passed over. No match returns null.
  for (const auto& method : methods_) {
    if (method->Name()->View() != name->View()) continue;
    if (found) throw Reflection::AmbiguousMatchException();
    found = method;
  }
  return found;
}

// ---------------------------------------------------------------------------
// Assemblies

namespace Reflection {

class Assembly {
 public:
  Assembly(std::u16string simpleName, HMODULE module) : simpleName_(std::move(simpleName)), module_(module) {}

  // Adds an empty type derived from System.Object and returns a reference for the builder to fill
  // in. The map keeps the type alive, and no entry is ever removed, so the reference holds as long
  // as the assembly does. Names differing only in case are different types here.
  Type& Define(std::u16string_view fullName) {
    std::u16string key(fullName);
    if (types_.count(key)) throw ArgumentException(MakeString("Duplicate type name within an assembly."));
    Ref<Type> type = gcnew<Type>(gcnew<String>(fullName), TypeOfObject(), false);
    Type& result = *type;
    types_.emplace(std::move(key), std::move(type));
    return result;
  }

  Ref<Type> Find(std::u16string_view fullName) const {
    auto it = types_.find(fullName);
    return it == types_.end() ? Ref<Type>() : it->second;
  }

  HMODULE Module() const noexcept { return module_; }

 private:
  std::u16string simpleName_;
  HMODULE module_;  // stays loaded for the life of the process
  std::map<std::u16string, Ref<Type>, std::less<>> types_;
};

TypeBuilder AssemblyBuilder::DefineType(std::u16string_view fullName) {
  return TypeBuilder(assembly_.Define(fullName));
}

TypeBuilder& TypeBuilder::Initializer(void (*fn)()) {
  type_.initializer_ = fn;
  return *this;
}

// Appends without looking for an existing method of that name: overloads are allowed at
// declaration and show up as an ambiguous match in GetMethod. Returning the builder lets
// declarations be chained.
TypeBuilder& TypeBuilder::Add(std::u16string_view name, bool isStatic, std::vector<MethodBase::Parameter> parameters,
                              void (*fn)(), detail::Thunk thunk) {
  type_.methods_.push_back(
      gcnew<MethodInfo>(gcnew<String>(name), isStatic, std::move(parameters), &type_, fn, thunk));
  return *this;
}

}  // namespace Reflection

struct TypeInternals {
  // Runs the type's initialiser the first time; a failure is kept and
  // raised again on every later lookup.
  static void EnsureInitialized(Type& type) {
    if (type.initState_ == 1) return;
    if (type.initState_ == 0) {
      if (!type.initializer_) {
        type.initState_ = 1;
        return;
      }
      try {
        type.initializer_();
        type.initState_ = 1;
        return;
      } catch (const Exception& e) {
        // Clone keeps the exception beyond this handler, where the caught object ends. Errors that
        // are not managed exceptions are wrapped in one below, so that initFailure_ is set
        // whenever the state becomes 2.
        type.initFailure_ = e.Clone();
      } catch (const std::exception& e) {
        type.initFailure_ = gcnew<Exception>(MakeString(e.what()));
      } catch (...) {
        type.initFailure_ = gcnew<Exception>(MakeString("External component has thrown an exception."));
      }
      type.initState_ = 2;
    }
    // Reached straight after a failed run and on later lookups in state 2. The kept failure
    // becomes the inner exception of a newly made one.
    throw TypeInitializationException(type.FullName(), type.initFailure_);
  }
};

namespace {

using Reflection::Assembly;

// Assembly names and directories compare without regard to case.
int CompareIgnoringCase(std::u16string_view a, std::u16string_view b) noexcept {
  // Returns CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN, which are 1, 2 and 3. Callers must
  // compare with these constants and not with zero, as they would after strcmp.
  return CompareStringOrdinal(reinterpret_cast<const wchar_t*>(a.data()), static_cast<int>(a.size()),
                              reinterpret_cast<const wchar_t*>(b.data()), static_cast<int>(b.size()), TRUE);
}

// Transparent, so that a lookup needs no copy of the name.
struct NameOrder {
  using is_transparent = void;
  bool operator()(std::u16string_view a, std::u16string_view b) const noexcept {
    return CompareIgnoringCase(a, b) == CSTR_LESS_THAN;
  }
};

// Everything the runtime keeps about assemblies. It lives until the process
// ends: loaded assemblies are never unloaded.
struct AssemblyRegistry {
  std::recursive_mutex lock;
  std::map<std::u16string, std::unique_ptr<Assembly>, NameOrder> loaded;  // by simple name
  std::map<std::u16string, Ref<Exception>, NameOrder> failed;             // remembered load failures
};

AssemblyRegistry& Registry() {
  // Allocated and never deleted, so code running in static destructors at exit can still use it.
  static AssemblyRegistry* registry = new AssemblyRegistry;
  return *registry;
}

bool IsBlank(char16_t c) { return c == u' '; }

// The characters that end a type name.
bool EndsTypeName(char16_t c) {
  switch (c) {
    case u',': case u'[': case u']': case u'&': case u'*': case u'\\':
      return true;
    default:
      return false;
  }
}

std::u16string_view TrimBlanks(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A simple name that can only name a file in a probed directory: no path
// separator, drive, "..", wildcard or control character.
bool IsPlainAssemblyName(std::u16string_view name) {
  // Two dots are refused anywhere, even in "a..b", while a single dot as in "A.B" passes. The
  // caller treats a refused name like a missing assembly and returns null instead of raising.
  if (name.empty() || name.find(u"..") != std::u16string_view::npos) return false;
  for (char16_t c : name) {
    if (c < 0x20) return false;
    switch (c) {
      case u'\\': case u'/': case u':': case u'*': case u'?': case u'"': case u'<': case u'>': case u'|':
        return false;
      default:
        break;
    }
  }
  return true;
}

// Returns the directory with its trailing separator, so a file name can be appended directly:
// "C:\app\host.exe" gives "C:\app\". A null module means the host executable. Failure gives an
// empty string, which the probing skips.
std::u16string ModuleDirectory(HMODULE module) {
  std::u16string path(MAX_PATH, u'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(module, reinterpret_cast<wchar_t*>(path.data()), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A result equal to the buffer size means the path was cut off. The buffer then doubles from
    // 260 units, and the search gives up once a buffer of at least 32768 has proved too small.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
  auto slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

HMODULE ModuleAt(const void* address) {
  HMODULE module = nullptr;
  // The unchanged-refcount flag means the handle is borrowed, so it must not be passed to
  // FreeLibrary.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCWSTR>(address), &module))
    return nullptr;
  return module;
}

bool IsFile(const std::u16string& path) {
  DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t*>(path.c_str()));
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The file of an assembly: name.dll, then name\name.dll, in the directory
// of the host executable and then in that of the asking module.
std::u16string ProbeAssembly(std::u16string_view name, const void* askedFrom) {
  // An address outside any module gives a null handle, and with it the executable's directory
  // again. The comparison in the loop then drops the second entry, as it does when the asking
  // module lies beside the executable.
  std::u16string directories[2] = {ModuleDirectory(nullptr), ModuleDirectory(ModuleAt(askedFrom))};
  for (int i = 0; i < 2; ++i) {
    const std::u16string& dir = directories[i];
    if (dir.empty() || (i == 1 && CompareIgnoringCase(dir, directories[0]) == CSTR_EQUAL)) continue;
    std::u16string file(name);
    file += u".dll";
    std::u16string candidates[2] = {dir + file, dir + std::u16string(name) + u"\\" + file};
    for (const auto& candidate : candidates)
      if (IsFile(candidate)) return candidate;
  }
  return {};
}

// Keeps a clone under the simple name before raising, so later lookups of that name in any case
// raise it again without touching the file.
[[noreturn]] void RememberFailure(AssemblyRegistry& registry, const std::u16string& key, const Exception& failure) {
  registry.failed[key] = failure.Clone();
  failure.Raise();
  __builtin_unreachable();
}

using DeclareAssembly = void (*)(Reflection::AssemblyBuilder&);

// The loaded assembly of that simple name, loading it the first time;
// null when it is not found. Called with the registry's lock held.
Assembly* FindAssembly(AssemblyRegistry& registry, std::u16string_view name, const void* askedFrom) {
  if (auto it = registry.loaded.find(name); it != registry.loaded.end()) return it->second.get();
  if (auto it = registry.failed.find(name); it != registry.failed.end()) it->second->Raise();
  std::u16string key(name);
  if (!IsPlainAssemblyName(name)) return nullptr;

  std::u16string path = ProbeAssembly(name, askedFrom);
  // A missing file is not remembered, unlike a failed load, so an assembly put in place later is
  // found by the next lookup.
  if (path.empty()) return nullptr;

  Ref<String> displayName = gcnew<String>(name);
  // With this flag Windows looks for the DLL's own dependencies in the DLL's directory instead of
  // the executable's. It needs a full path, which the probing supplies.
  HMODULE module = LoadLibraryExW(reinterpret_cast<const wchar_t*>(path.c_str()), nullptr,
                                  LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) RememberFailure(registry, key, IO::FileLoadException(displayName));

  auto declare = reinterpret_cast<DeclareAssembly>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, "NetfxDeclareAssembly")));
  if (!declare) {
    FreeLibrary(module);
    RememberFailure(registry, key,
                    BadImageFormatException(Concat({u"Could not load file or assembly '", name,
                                                    u"' or one of its dependencies. The module was expected to "
                                                    u"contain an assembly manifest."})));
  }

  auto assembly = std::make_unique<Assembly>(std::u16string(name), module);
  try {
    Reflection::AssemblyBuilder builder(*assembly);
    declare(builder);
  } catch (...) {
    // The assembly goes before the module, because its types hold pointers to functions inside
    // that module. Whatever the declaration threw is replaced by a FileLoadException.
    assembly.reset();
    FreeLibrary(module);
    RememberFailure(registry, key, IO::FileLoadException(displayName));
  }
  // Taken before the move below, which leaves the unique_ptr empty. The assembly is registered
  // only once its declaration has finished.
  Assembly* result = assembly.get();
  registry.loaded.emplace(std::move(key), std::move(assembly));
  return result;
}

// The runtime's own types by name, for a name without an assembly.
Ref<Type> FindRuntimeType(std::u16string_view name) {
  // System.Object[] needs no entry: its bracket ends the type name in Type::GetType, which returns
  // null before calling this. Names are matched exactly, including case.
  const Ref<Type>* types[] = {&TypeOfObject(),
                              &TypeOfString(),
                              &TypeOfVoid(),
                              &TypeOfBoxed(BoxedValue::Kind::Boolean),
                              &TypeOfBoxed(BoxedValue::Kind::Int32),
                              &TypeOfBoxed(BoxedValue::Kind::Int64),
                              &TypeOfBoxed(BoxedValue::Kind::Single),
                              &TypeOfBoxed(BoxedValue::Kind::Double)};
  for (const Ref<Type>* type : types)
    if ((*type)->FullName()->View() == name) return *type;
  return nullptr;
}

}  // namespace

Ref<Type> Type::GetType(const Ref<String>& typeName) {
  // Tells which module is asking, whose directory is probed second. It must be read in this
  // function: a helper would see an address inside this one, and a wrapper around GetType makes
  // its own module the asker.
  const void* askedFrom = __builtin_return_address(0);
  if (!typeName) throw ArgumentNullException(MakeString("typeName"));

  // "Namespace.Type, Assembly, Version=...": blanks before a token are
  // skipped, the type name runs to the first of , [ ] & * \ and
  // everything after the first comma is the assembly's display name. A
  // nested type is declared and found as "Outer+Inner". Generic, array,
  // pointer, by-reference and escaped forms name no declared type.
  std::u16string_view rest = typeName->View();
  while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
  std::size_t end = 0;  // a plain loop: find_first_of is slow on UTF-16
  while (end < rest.size() && !EndsTypeName(rest[end])) ++end;
  std::u16string_view name = rest.substr(0, end);
  if (name.empty()) return nullptr;
  // No comma means no assembly part, so only built-in types are searched, without the registry's
  // lock.
  if (end == rest.size()) return FindRuntimeType(name);
  if (rest[end] != u',') return nullptr;

  std::u16string_view display = rest.substr(end + 1);
  std::u16string_view simpleName = TrimBlanks(display.substr(0, display.find(u',')));
  if (simpleName.empty()) return nullptr;

  AssemblyRegistry& registry = Registry();
  // Held through loading, declaration and initialisation, so two threads cannot do any of them
  // twice. It is recursive because an initialiser that looks up another type comes back here on
  // the same thread.
  std::lock_guard<std::recursive_mutex> hold(registry.lock);
  Assembly* assembly = FindAssembly(registry, simpleName, askedFrom);
  if (!assembly) return nullptr;
  Ref<Type> type = assembly->Find(name);
  if (!type) return nullptr;
  TypeInternals::EnsureInitialized(*type);
  return type;
}

}  // namespace System
