#pragma once
// The argument of every engine message: a type tag and one value. The tag is
// 0 for no value, the class ID of the object a pointer value points to, or
// one of the value tags below; handlers check the tag they registered for.
//
// The value word is pointer-wide: an integer, bool or float sits in its low
// 32 bits, a pointer takes all of it.

#include <cstdint>
#include <cstring>
#include <type_traits>

enum MessageDataType
{
    kMessageDataNone = 0,
    kMessageDataGameObject = 1, // ClassID(GameObject)
    kMessageDataComponent = 2,  // ClassID(Component)
    kMessageDataCollider = 56,  // ClassID(Collider)
    kMessageDataInt = 100000,   // also enumerations and network player numbers
    kMessageDataBool = 100001,
    kMessageDataFloat = 100002,
    kMessageDataControllerHit = 100003, // the character controller's hit record
    kMessageDataCollision = 100004,     // a collision record
};

struct MessageData
{
    MessageData() : type(kMessageDataNone), data(0) {}

    template <class T>
    MessageData(T value, int typeTag) : type(typeTag), data(0)
    {
        SetData(value, typeTag);
    }

    template <class T>
    void SetData(T value, int typeTag)
    {
        type = typeTag;
        if constexpr (std::is_pointer<T>::value)
        {
            data = reinterpret_cast<uintptr_t>(value);
        }
        else if constexpr (std::is_same<T, float>::value)
        {
            uint32_t bits;
            std::memcpy(&bits, &value, sizeof(bits));
            data = bits;
        }
        else
        {
            static_assert(std::is_integral<T>::value || std::is_enum<T>::value,
                          "a message carries a pointer, an integer, a bool or a float");
            data = static_cast<uint32_t>(value);
        }
    }

    template <class T>
    T GetData() const
    {
        if constexpr (std::is_pointer<T>::value)
        {
            return reinterpret_cast<T>(data);
        }
        else if constexpr (std::is_same<T, float>::value)
        {
            uint32_t bits = static_cast<uint32_t>(data);
            float value;
            std::memcpy(&value, &bits, sizeof(value));
            return value;
        }
        else if constexpr (std::is_same<T, bool>::value)
        {
            return static_cast<uint32_t>(data) != 0;
        }
        else
        {
            return static_cast<T>(static_cast<int32_t>(static_cast<uint32_t>(data)));
        }
    }

    int type;
    uintptr_t data;
};
