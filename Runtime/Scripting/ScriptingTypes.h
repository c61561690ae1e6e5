#pragma once
// The runtime's handles as the scripting host's headers name them. They stay
// opaque here: only the host's own sources include the runtime's headers,
// whose declarations of the same names these repeat.

typedef struct _MonoDomain MonoDomain;
typedef struct _MonoImage MonoImage;
typedef struct _MonoAssembly MonoAssembly;
typedef struct _MonoClass MonoClass;
typedef struct _MonoClassField MonoClassField;
typedef struct _MonoMethod MonoMethod;
typedef struct _MonoType MonoType;
typedef struct MonoVTable MonoVTable;
typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;
typedef struct _MonoArray MonoArray;
typedef struct _MonoException MonoException;
typedef struct _MonoReflectionType MonoReflectionType;

// The runtime's boolean as it crosses calls: one byte, non-zero is true.
typedef unsigned char MonoBoolean;
