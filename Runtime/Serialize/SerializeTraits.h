#pragma once
// What each element type is to the visitors: its type name, whether its
// memory is its stored form, whether it can hold object references, and
// which visitor operation transfers it. The visitors' Transfer(data, name,
// flags) goes through SerializeTraits<T>; a structure type with its own
// routine needs no specialisation (see DECLARE_SERIALIZE in SerializeUtility.h).
//
// Sections: structures - leaves - enumerations - references - strings and
// containers - math value types.

#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/BitField.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Serialize/dynamic_array.h"

// ---- Structures ------------------------------------------------------------

// A structure whose memory is exactly its stored form (members in visit
// order, 4-byte members, no padding, no references) declares
//   typedef void SerializeAsPlainMemory;
// and arrays of it are then read and written with one copy.
template<class T, class = void>
struct IsMarkedPlainMemory : std::false_type
{
};
template<class T>
struct IsMarkedPlainMemory<T, std::void_t<typename T::SerializeAsPlainMemory>> : std::true_type
{
};

// A structure with a GetTypeString() and a Transfer member template.
template<class T, class Enable = void>
struct SerializeTraits
{
    static const char* GetTypeString() { return T::GetTypeString(); }
    static constexpr bool kIsPlainMemory = IsMarkedPlainMemory<T>::value;
    static constexpr bool kMightContainPPtr = !kIsPlainMemory;

    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// ---- Leaves ----------------------------------------------------------------
// One node without children, stored little-endian at its natural width.
// "SInt32"/"int" and "UInt32"/"unsigned int" are the same C++ types here:
// a field whose type name is "int" or "unsigned int" uses
// TransferWithTypeName (enumerations are "int" by themselves).

template<class T>
struct SerializeTraitsForLeaf
{
    static constexpr bool kIsPlainMemory = true;
    static constexpr bool kMightContainPPtr = false;

    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(data);
    }
};

#define KESTROM_SERIALIZE_LEAF(Type, Name)                                 \
    template<>                                                             \
    struct SerializeTraits<Type> : SerializeTraitsForLeaf<Type>            \
    {                                                                      \
        static const char* GetTypeString() { return Name; }                \
    };

KESTROM_SERIALIZE_LEAF(float, "float")
KESTROM_SERIALIZE_LEAF(double, "double")
KESTROM_SERIALIZE_LEAF(SInt32, "SInt32")
KESTROM_SERIALIZE_LEAF(UInt32, "UInt32")
KESTROM_SERIALIZE_LEAF(UInt64, "UInt64")
KESTROM_SERIALIZE_LEAF(SInt16, "SInt16")
KESTROM_SERIALIZE_LEAF(UInt16, "UInt16")
KESTROM_SERIALIZE_LEAF(UInt8, "UInt8")
KESTROM_SERIALIZE_LEAF(char, "char")
#undef KESTROM_SERIALIZE_LEAF

// A stored byte other than 0 or 1 must not become an invalid bool, so bools
// are read one at a time (the reader turns any non-zero byte into true).
template<>
struct SerializeTraits<bool> : SerializeTraitsForLeaf<bool>
{
    static const char* GetTypeString() { return "bool"; }
    static constexpr bool kIsPlainMemory = false;
};

inline const char* const kIntTypeName = "int";
inline const char* const kUnsignedIntTypeName = "unsigned int";

// ---- Enumerations ------------------------------------------------------------
// Stored as "int", 4 bytes, whatever the enumeration's own width.

template<class T>
struct SerializeTraits<T, typename std::enable_if<std::is_enum<T>::value>::type>
{
    static const char* GetTypeString() { return kIntTypeName; }
    static constexpr bool kIsPlainMemory = false;
    static constexpr bool kMightContainPPtr = false;

    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        SInt32 value = SInt32(data);
        transfer.TransferBasicData(value);
        data = T(value);
    }
};

// ---- References ----------------------------------------------------------------
// "PPtr<" + class name + ">" holding "m_FileID" and "m_PathID".

template<class Reference>
struct SerializeTraitsForReference
{
    static constexpr bool kIsPlainMemory = false;
    static constexpr bool kMightContainPPtr = true;

    template<class TransferFunction>
    static void Transfer(Reference& data, TransferFunction& transfer)
    {
        transfer.TransferPPtr(data);
    }
};

template<class T>
struct SerializeTraits<PPtr<T>> : SerializeTraitsForReference<PPtr<T>>
{
    static const char* GetTypeString() { return PPtr<T>::GetTypeString(); }
};

// Stored exactly like a PPtr; reading leaves the tagged ID to be resolved on first use.
template<class T>
struct SerializeTraits<ImmediatePtr<T>> : SerializeTraitsForReference<ImmediatePtr<T>>
{
    static const char* GetTypeString() { return PPtr<T>::GetTypeString(); }
};

// ---- Strings and containers ------------------------------------------------
// Each is a node of its type name holding one "Array" node ("size", then the
// element visited as "data"). Strings and byte arrays are followed by Align.

// How the visitors walk a container: contiguous ones are resized and may be
// copied at once; associative ones are emptied and filled element by element.
template<class Container>
struct SerializeContainerTraits
{
    typedef typename Container::value_type Element;
    static constexpr bool kIsContiguous = true;
    static constexpr bool kCanReferToExternalMemory = false;
    static void Resize(Container& container, size_t count) { container.resize(count); }
};

template<class T>
struct SerializeContainerTraits<dynamic_array<T>>
{
    typedef T Element;
    static constexpr bool kIsContiguous = true;
    static constexpr bool kCanReferToExternalMemory = true;
    static void Resize(dynamic_array<T>& container, size_t count) { container.resize_initialized(count, T()); }
};

template<class T, class Compare, class Allocator>
struct SerializeContainerTraits<std::set<T, Compare, Allocator>>
{
    typedef T Element;
    static constexpr bool kIsContiguous = false;
    static constexpr bool kCanReferToExternalMemory = false;
};

template<class Key, class Value, class Compare, class Allocator>
struct SerializeContainerTraits<std::map<Key, Value, Compare, Allocator>>
{
    typedef std::pair<Key, Value> Element;  // the element without the const key
    static constexpr bool kIsContiguous = false;
    static constexpr bool kCanReferToExternalMemory = false;
};

template<class Container, const char* (*TypeName)()>
struct SerializeTraitsForContainer
{
    typedef typename SerializeContainerTraits<Container>::Element Element;
    static const char* GetTypeString() { return TypeName(); }
    static constexpr bool kIsPlainMemory = false;
    static constexpr bool kMightContainPPtr = SerializeTraits<Element>::kMightContainPPtr;
    static constexpr bool kIsByteArray = std::is_same<Element, UInt8>::value;

    template<class TransferFunction>
    static void Transfer(Container& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kNoTransferFlags);
        if (kIsByteArray)
            transfer.Align();
    }
};

inline const char* VectorTypeName() { return "vector"; }
inline const char* SetTypeName() { return "set"; }
inline const char* MapTypeName() { return "map"; }

template<class T, class Allocator>
struct SerializeTraits<std::vector<T, Allocator>> : SerializeTraitsForContainer<std::vector<T, Allocator>, VectorTypeName>
{
    static_assert(!std::is_same<T, bool>::value, "vector<bool> has no element memory to transfer");
};
template<class T>
struct SerializeTraits<dynamic_array<T>> : SerializeTraitsForContainer<dynamic_array<T>, VectorTypeName>
{
};
template<class T, class Compare, class Allocator>
struct SerializeTraits<std::set<T, Compare, Allocator>>
    : SerializeTraitsForContainer<std::set<T, Compare, Allocator>, SetTypeName>
{
};
template<class Key, class Value, class Compare, class Allocator>
struct SerializeTraits<std::map<Key, Value, Compare, Allocator>>
    : SerializeTraitsForContainer<std::map<Key, Value, Compare, Allocator>, MapTypeName>
{
};

template<>
struct SerializeTraits<std::string>
{
    static const char* GetTypeString() { return "string"; }
    static constexpr bool kIsPlainMemory = false;
    static constexpr bool kMightContainPPtr = false;

    template<class TransferFunction>
    static void Transfer(std::string& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kHiddenMask);
        transfer.Align();
    }
};

template<class First, class Second>
struct SerializeTraits<std::pair<First, Second>>
{
    static const char* GetTypeString() { return "pair"; }
    static constexpr bool kIsPlainMemory = false;
    static constexpr bool kMightContainPPtr =
        SerializeTraits<First>::kMightContainPPtr || SerializeTraits<Second>::kMightContainPPtr;

    template<class TransferFunction>
    static void Transfer(std::pair<First, Second>& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

// ---- Math value types --------------------------------------------------------
// Members as float leaves in order; the memory of each is its stored form.

template<class T>
struct SerializeTraitsForMathType
{
    static constexpr bool kIsPlainMemory = true;
    static constexpr bool kMightContainPPtr = false;
};

template<>
struct SerializeTraits<Vector2f> : SerializeTraitsForMathType<Vector2f>
{
    static const char* GetTypeString() { return "Vector2f"; }
    template<class TransferFunction>
    static void Transfer(Vector2f& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
    }
};

template<>
struct SerializeTraits<Vector3f> : SerializeTraitsForMathType<Vector3f>
{
    static const char* GetTypeString() { return "Vector3f"; }
    template<class TransferFunction>
    static void Transfer(Vector3f& data, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kVectorLikeMask);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
    }
};

template<>
struct SerializeTraits<Vector4f> : SerializeTraitsForMathType<Vector4f>
{
    static const char* GetTypeString() { return "Vector4f"; }
    template<class TransferFunction>
    static void Transfer(Vector4f& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};

template<>
struct SerializeTraits<Quaternionf> : SerializeTraitsForMathType<Quaternionf>
{
    static const char* GetTypeString() { return "Quaternionf"; }
    template<class TransferFunction>
    static void Transfer(Quaternionf& data, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kVectorLikeMask);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};

template<>
struct SerializeTraits<ColorRGBAf> : SerializeTraitsForMathType<ColorRGBAf>
{
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    static void Transfer(ColorRGBAf& data, TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kVectorLikeMask);
        transfer.Transfer(data.r, "r");
        transfer.Transfer(data.g, "g");
        transfer.Transfer(data.b, "b");
        transfer.Transfer(data.a, "a");
    }
};

template<>
struct SerializeTraits<Rectf> : SerializeTraitsForMathType<Rectf>
{
    static const char* GetTypeString() { return "Rectf"; }
    template<class TransferFunction>
    static void Transfer(Rectf& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.width, "width");
        transfer.Transfer(data.height, "height");
    }
};

template<>
struct SerializeTraits<AABB> : SerializeTraitsForMathType<AABB>
{
    static const char* GetTypeString() { return "AABB"; }
    template<class TransferFunction>
    static void Transfer(AABB& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_Center, "m_Center");
        transfer.Transfer(data.m_Extent, "m_Extent");
    }
};

// Four bytes r, g, b, a: the vertex colour format. Stored as one 32-bit
// "rgba", r in the low byte, which on this little-endian stream is the same
// four bytes in the same order.
template<>
struct SerializeTraits<ColorRGBA32> : SerializeTraitsForMathType<ColorRGBA32>
{
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    static void Transfer(ColorRGBA32& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.AddMetaFlag(kVectorLikeMask);
        UInt32 rgba = UInt32(data.r) | UInt32(data.g) << 8 | UInt32(data.b) << 16 | UInt32(data.a) << 24;
        transfer.Transfer(rgba, "rgba");
        data = ColorRGBA32(UInt8(rgba), UInt8(rgba >> 8), UInt8(rgba >> 16), UInt8(rgba >> 24));
    }
};

// A layer mask: one 32-bit word of bits.
template<>
struct SerializeTraits<BitField> : SerializeTraitsForMathType<BitField>
{
    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    static void Transfer(BitField& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.m_Bits, "m_Bits");
    }
};

// Sixteen floats "e00" .. "e33", row by row: the stream is the transpose of
// the column-major memory, so the matrix is visited entry by entry.
template<>
struct SerializeTraits<Matrix4x4f>
{
    static const char* GetTypeString() { return "Matrix4x4f"; }
    static constexpr bool kIsPlainMemory = false;
    static constexpr bool kMightContainPPtr = false;
    template<class TransferFunction>
    static void Transfer(Matrix4x4f& data, TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        for (int row = 0; row < 4; ++row)
        {
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(data.Get(row, column), kNames[row * 4 + column]);
        }
    }
};
