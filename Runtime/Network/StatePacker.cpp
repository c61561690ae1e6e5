/*
 * Writes or reads a component's state field by field, with one set of Pack methods for both
 * directions, so the two ends must make the same calls in the same order. In delta mode a field
 * takes its old value from the previous state, goes through the stream, and appends the value now
 * in force to the new state, which can then serve as the next previous one. m_Changed gathers
 * whether a write had anything new, and m_Ok stays false after the first failure while later calls
 * still run.
 */
#include "Runtime/Network/StatePacker.h"

#include "Platform/NetKit/NetKit.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/NetworkStreams.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstring>

StatePacker::StatePacker(netkit::BitStream& stream, bool reading) : m_Stream(stream), m_Reading(reading)
{
}

// Delta mode needs this constructor, as Keep writes through m_NewState. A null previous counts as
// an empty state, so fields are compared with zeros. previous must not point into newState, which
// is cleared here and grows during packing.
StatePacker::StatePacker(netkit::BitStream& stream, bool reading, const uint8_t* previous, size_t previousSize,
                         std::vector<uint8_t>& newState)
    : m_Stream(stream), m_Reading(reading), m_Previous(previous), m_PreviousSize(previous ? previousSize : 0),
      m_NewState(&newState)
{
    newState.clear();
}

void StatePacker::TakePrevious(void* out, size_t size)
{
    // Bytes past the end of the previous state read as zero: with 6 bytes stored, the second
    // 4-byte field gets 2 real bytes and 2 zeros. The position still moves the full size, so it
    // keeps matching the field layout.
    std::memset(out, 0, size);
    if (m_ReadPosition < m_PreviousSize)
    {
        const size_t available = m_PreviousSize - m_ReadPosition;
        std::memcpy(out, m_Previous + m_ReadPosition, available < size ? available : size);
    }
    m_ReadPosition += size;
}

void StatePacker::Keep(const void* value, size_t size)
{
    // The kept bytes are in the machine's own order; they serve local comparison, while the wire
    // forms are written separately.
    const uint8_t* bytes = static_cast<const uint8_t*>(value);
    m_NewState->insert(m_NewState->end(), bytes, bytes + size);
}

bool StatePacker::ReadChangeBit()
{
    bool written = false;
    if (!m_Stream.ReadBit(written))
        m_Ok = false;
    return written;
}

void StatePacker::PackBool(bool& value)
{
    // A bool has no change flag even in delta mode, since the flag would cost as much as the
    // value. The bit is written either way and only m_Changed depends on the comparison.
    if (IsDelta())
    {
        uint8_t previous = 0;
        TakePrevious(&previous, 1);
        if (!m_Reading && value != (previous != 0))
            m_Changed = true;
    }
    else if (!m_Reading)
    {
        m_Changed = true;
    }
    if (m_Reading)
    {
        if (!m_Stream.ReadBit(value))
            m_Ok = false;
    }
    else
    {
        m_Stream.WriteBit(value);
    }
    if (IsDelta())
    {
        const uint8_t kept = value ? 1 : 0;
        Keep(&kept, 1);
    }
}

// Bytes, integers and floats share one shape: a flag bit and the value in
// delta mode, the bare value in plain mode.
namespace
{

template <class T>
struct WholeValue;

template <>
struct WholeValue<uint8_t>
{
    static void Write(netkit::BitStream& s, uint8_t v) { s.WriteBits(v, 8); }
    static bool Read(netkit::BitStream& s, uint8_t& v)
    {
        uint32_t bits = 0;
        if (!s.ReadBits(bits, 8))
            return false;
        v = uint8_t(bits);
        return true;
    }
    static bool Differs(uint8_t a, uint8_t b, float) { return a != b; }
};

template <>
struct WholeValue<int32_t>
{
    static void Write(netkit::BitStream& s, int32_t v) { WriteIntBE(s, v); }
    static bool Read(netkit::BitStream& s, int32_t& v) { return ReadIntBE(s, v); }
    static bool Differs(int32_t a, int32_t b, float) { return a != b; }
};

template <>
struct WholeValue<float>
{
    static void Write(netkit::BitStream& s, float v) { WriteFloatBE(s, v); }
    static bool Read(netkit::BitStream& s, float& v) { return ReadFloatBE(s, v); }
    // A NaN on either side always counts as changed.
    static bool Differs(float a, float b, float tolerance) { return !(std::fabs(a - b) < tolerance); }
};

} // namespace

template <class T>
static void PackWhole(netkit::BitStream& stream, bool delta, bool reading, T previous, T& value,
                      float tolerance, bool& changed, bool& ok)
{
    typedef WholeValue<T> Form;
    if (!delta)
    {
        // The read stands before the && so that it still takes place after an earlier failure, and
        // its success cannot turn ok back to true.
        if (reading)
            ok = Form::Read(stream, value) && ok;
        else
        {
            Form::Write(stream, value);
            changed = true;
        }
        return;
    }
    if (reading)
    {
        bool written = false;
        if (!stream.ReadBit(written))
            ok = false;
        else if (written)
            ok = Form::Read(stream, value) && ok;
        else
            value = previous;
        return;
    }
    // For floats the difference must be strictly below the tolerance to be skipped. As a skipped
    // value leaves the old one in force, slow drift still gets through: from 0 with tolerance
    // 0.01, the values 0.004 and 0.008 are skipped and 0.012 is sent.
    if (Form::Differs(value, previous, tolerance))
    {
        stream.WriteBit(true);
        Form::Write(stream, value);
        changed = true;
    }
    else
    {
        stream.WriteBit(false);
        // What is in force is what the receiver keeps: the previous value.
        value = previous;
    }
}

void StatePacker::PackByte(uint8_t& value)
{
    uint8_t previous = 0;
    if (IsDelta())
        TakePrevious(&previous, 1);
    // PackWhole may replace the value with the previous one when writing, so it works on a copy:
    // the new state gets the value in force, and the caller's variable changes only when reading.
    // PackInt and PackFloat do the same.
    uint8_t inForce = value;
    PackWhole(m_Stream, IsDelta(), m_Reading, previous, inForce, 0.0f, m_Changed, m_Ok);
    if (m_Reading)
        value = inForce;
    if (IsDelta())
        Keep(&inForce, 1);
}

void StatePacker::PackInt(int32_t& value)
{
    int32_t previous = 0;
    if (IsDelta())
        TakePrevious(&previous, 4);
    int32_t inForce = value;
    PackWhole(m_Stream, IsDelta(), m_Reading, previous, inForce, 0.0f, m_Changed, m_Ok);
    if (m_Reading)
        value = inForce;
    if (IsDelta())
        Keep(&inForce, 4);
}

void StatePacker::PackFloat(float& value, float tolerance)
{
    float previous = 0.0f;
    if (IsDelta())
        TakePrevious(&previous, 4);
    float inForce = value;
    PackWhole(m_Stream, IsDelta(), m_Reading, previous, inForce, tolerance, m_Changed, m_Ok);
    if (m_Reading)
        value = inForce;
    if (IsDelta())
        Keep(&inForce, 4);
}

void StatePacker::PackVector3(Vector3f& value, float tolerance)
{
    // Each component has its own flag in delta mode, so when only y moved the flags are 0 1 0 and
    // just y's value follows its flag.
    PackFloat(value.x, tolerance);
    PackFloat(value.y, tolerance);
    PackFloat(value.z, tolerance);
}

void StatePacker::PackQuaternion(Quaternionf& value, float tolerance)
{
    // The components are compared and sent one by one without normalising, so a reader can end up
    // with a mix of new and previous components.
    PackFloat(value.x, tolerance);
    PackFloat(value.y, tolerance);
    PackFloat(value.z, tolerance);
    PackFloat(value.w, tolerance);
}

void StatePacker::PackViewID(NetworkViewID& value)
{
    NetworkViewID previous;
    if (IsDelta())
    {
        // Prefix, id and type must be taken in the order in which they are kept at the end of this
        // method.
        uint32_t fields[3];
        TakePrevious(fields, sizeof(fields));
        previous.levelPrefix = fields[0];
        previous.id = fields[1];
        previous.type = fields[2];
    }
    NetworkViewID inForce = value;
    if (m_Reading)
    {
        const bool written = IsDelta() ? ReadChangeBit() : true;
        // After an earlier failure a set flag is not followed by a read, and the caller's
        // identifier stays as it was.
        if (written && m_Ok)
        {
            if (!inForce.Read(m_Stream))
                m_Ok = false;
        }
        else if (!written)
        {
            inForce = previous;
        }
        value = inForce;
    }
    else if (!IsDelta() || inForce != previous)
    {
        if (IsDelta())
            m_Stream.WriteBit(true);
        // A refused identifier writes nothing, yet the change flag may already be in the stream.
        // The message is then unusable, which m_Ok tells the caller.
        if (!inForce.Write(m_Stream))
        {
            ErrorString(FormatString("The network view ID %s has no compact form; its state is not sent.",
                                     inForce.ToString().c_str()));
            m_Ok = false;
        }
        m_Changed = true;
    }
    else
    {
        m_Stream.WriteBit(false);
    }
    if (IsDelta())
    {
        const uint32_t fields[3] = {inForce.levelPrefix, inForce.id, inForce.type};
        Keep(fields, sizeof(fields));
    }
}

// A block is sent whole each time, without a flag or comparison, so writing one always counts as a
// change. Its length is not put on the wire; the reader has to pass the same one.
void StatePacker::PackBytes(uint8_t* block, uint32_t length)
{
    if (m_Reading)
    {
        if (!m_Stream.ReadBytes(block, length))
            m_Ok = false;
    }
    else
    {
        m_Stream.WriteBytes(block, length);
        m_Changed = true;
    }
    if (IsDelta())
    {
        // The length is kept in front of the block, and the read position skips as much as is
        // appended: a 10-byte block takes 14 bytes.
        Keep(&length, 4);
        Keep(block, length);
        m_ReadPosition += 4 + length;
    }
}
