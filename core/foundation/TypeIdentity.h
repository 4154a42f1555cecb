// Per-class type identity: a process-unique token that belongs to one class
// and answers the is-a tests of the engine's classes (IsA, IsKindOf).
//
// A class's identity is the address of a function of that class. Window and
// particle classes use their creator function (TypeIdentityOf(&Creator));
// every other class declares, inside its body, a function that returns its
// own address:
//
//   class TClock {
//    public:
//     VK50_TYPE_IDENTITY(TClock)
//     ...
//   };
//
// and tests `identity == TClock::TypeIdentity()`. The function is inline, so
// every translation unit sees the one address the linker keeps. Identities
// are only compared for equality, never ordered or dereferenced.
#pragma once

namespace VK50 {

using TTypeIdentity = const void*;

// The token of any function: how creator functions become identities.
template <typename R, typename... A>
inline TTypeIdentity TypeIdentityOf(R (*fn)(A...)) {
  return reinterpret_cast<TTypeIdentity>(fn);
}

}  // namespace VK50

// Identical-code folding could give two classes' identity functions one
// address (the bodies differ only in the symbol they return); forbid it in
// the compiler. For the same reason the program must not be linked with
// aggressive linker folding (gold's --icf=all; --icf=safe is fine).
#if defined(__GNUC__) && !defined(__clang__)
#define VK50_NO_ICF __attribute__((noinline, no_icf))
#else
#define VK50_NO_ICF __attribute__((noinline))
#endif

// Declares and defines `static TTypeIdentity Class::TypeIdentity()`, which
// returns its own address. Place it in the public part of the class body.
#define VK50_TYPE_IDENTITY(Class)                                    \
  VK50_NO_ICF static ::VK50::TTypeIdentity TypeIdentity() {          \
    return ::VK50::TypeIdentityOf(&Class::TypeIdentity);             \
  }

// The is-a companions that most classes write alike. Each goes in the public
// part of a class body that derives from a class declaring them virtual.
//
// IsKindOf answered by IsA, so the most derived class's IsA decides.
#define VK50_KIND_OF_IS_A \
  bool IsKindOf(::VK50::TTypeIdentity identity) const override { return IsA(identity); }

// GetClassName answering `Name` (of type NameType), IsA declared (defined in
// the class's source file) and IsKindOf answered by IsA.
#define VK50_NAMED_KIND(NameType, Name)                      \
  NameType GetClassName() const override { return Name; }    \
  bool IsA(::VK50::TTypeIdentity identity) const override;   \
  VK50_KIND_OF_IS_A

// A window class: VK50_NAMED_KIND with the windows' TString class name.
#define VK50_WINDOW_KIND(Name) VK50_NAMED_KIND(::VK50::TString, Name)

// A class with VK50_TYPE_IDENTITY under Base: GetTypeName answering `Name`,
// IsA answering its own identity or Base's, IsKindOf answered by IsA.
#define VK50_ASSET_KIND(Name, Base)                                                                      \
  const char* GetTypeName() const override { return Name; }                                              \
  bool IsA(::VK50::TTypeIdentity identity) const override {                                              \
    return identity == TypeIdentity() || Base::IsA(identity);                                            \
  }                                                                                                      \
  VK50_KIND_OF_IS_A

namespace VK50 {

// `object` as a T when its IsA accepts `identity` (the identity of T), else
// null.
template <typename T, typename B>
T* CastByIdentity(B* object, TTypeIdentity identity) {
  if (object == nullptr || !object->IsA(identity)) return nullptr;
  return dynamic_cast<T*>(object);
}

}  // namespace VK50
