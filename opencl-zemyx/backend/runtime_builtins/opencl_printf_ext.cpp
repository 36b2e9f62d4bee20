#include "opencl_printf_ext.h"
#include "RuntimeBuiltins.h"

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstring>

namespace Zemyx::OpenCL::DeviceBackend
{

void OutputAccumulator::append(const char* text)
{
    for (; *text != '\0'; ++text)
        append(*text);
}

void StreamOutputAccumulator::append(char c)
{
    fputc(c, m_stream);
    ++m_count;
}

void StringOutputAccumulator::append(char c)
{
    if (m_capacity != 0 && m_stored < m_capacity - 1)
        m_destination[m_stored++] = c;
    ++m_count;
}

void StringOutputAccumulator::finalize()
{
    if (m_capacity != 0)
        m_destination[m_stored] = '\0';
}

int c99_snprintf(char* output, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int length;
    if (output != nullptr)
    {
        // vsnprintf already answers the untruncated length.
        length = vsnprintf(output, size, format, args);
    }
    else
    {
        char scratch[1];
        length = vsnprintf(scratch, sizeof(scratch), format, args);
    }
    va_end(args);
    return length;
}

namespace
{

/// Text of a width or precision: at most 24 characters.
constexpr int NUMBER_TEXT_SIZE = 25;
constexpr int HOST_FORMAT_SIZE = 128;
/// Room for one formatted element; longer text fails the call.
constexpr int ELEMENT_TEXT_SIZE = 1024;
constexpr int MAX_ELEMENT_LENGTH = ELEMENT_TEXT_SIZE - 1;
/// A width or precision digit run above this fails the call.
constexpr int MAX_FORMAT_NUMBER = 214748363;
/// Precisions above this print the same text as this one: a double has at
/// most 767 significant decimal digits, and every conversion whose text grows
/// with the precision has failed the element limit before. The host formats
/// at most this many digits, whatever the kernel asked for.
constexpr int MAX_HOST_PRECISION = 1100;

const char* lengthText(LengthModifier length)
{
    switch (length)
    {
    case LengthModifier::None:
    case LengthModifier::hl:
        return "";
    case LengthModifier::hh:
        return "hh";
    case LengthModifier::h:
        return "h";
    case LengthModifier::l:
        return "l";
    case LengthModifier::ll:
    case LengthModifier::z:
        return "ll";
    case LengthModifier::j:
        return "j";
    case LengthModifier::t:
        return "t";
    case LengthModifier::L:
        return "L";
    }
    return "";
}

enum class ConversionClass
{
    Percent,
    SignedInteger,
    UnsignedInteger,
    Floating,
    Character,
    String,
    Pointer,
    Nothing
};

ConversionClass classify(char conversion)
{
    switch (conversion)
    {
    case '%':
        return ConversionClass::Percent;
    case 'd':
    case 'i':
        return ConversionClass::SignedInteger;
    case 'o':
    case 'u':
    case 'x':
    case 'X':
        return ConversionClass::UnsignedInteger;
    case 'a':
    case 'A':
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
        return ConversionClass::Floating;
    case 'c':
        return ConversionClass::Character;
    case 's':
        return ConversionClass::String;
    case 'p':
        return ConversionClass::Pointer;
    default:
        return ConversionClass::Nothing;
    }
}

/// Reads argument records out of a packed printf buffer. Positions are byte
/// offsets from the buffer start; every read is checked against the stated
/// total size, so a hostile size word can only make arguments go missing.
class ArgumentReader
{
public:
    explicit ArgumentReader(const char* buffer)
        : m_buffer(reinterpret_cast<const unsigned char*>(buffer))
    {
        if (m_buffer != nullptr)
        {
            uint32_t total;
            std::memcpy(&total, m_buffer, sizeof(total));
            m_end = total;
        }
    }

    /// Rounds the position up to a word and reads a record header there; a
    /// missing header gives S = G = 0 and leaves the position.
    void readHeader(uint32_t& elementSize, uint32_t& gap)
    {
        uint64_t aligned = (m_position + 3) & ~uint64_t(3);
        elementSize = 0;
        gap = 0;
        if (!fits(aligned, 4))
            return;
        uint32_t header;
        std::memcpy(&header, m_buffer + aligned, sizeof(header));
        elementSize = header & 0xFFFF;
        gap = header >> 16;
        m_position = aligned + 4;
    }

    bool fits(uint64_t position, uint64_t size) const
    {
        return size != 0 && position <= m_end && size <= m_end - position;
    }

    /// Little-endian read of `bytes` (at most 8) at position, widened with zeros.
    uint64_t readUnsigned(uint64_t position, uint32_t bytes) const
    {
        uint64_t value = 0;
        std::memcpy(&value, m_buffer + position, bytes);
        return value;
    }

    const unsigned char* at(uint64_t position) const { return m_buffer + position; }

    uint64_t m_position = 4;

private:
    const unsigned char* m_buffer;
    uint64_t m_end = 0;
};

uint64_t signExtend(uint64_t value, uint32_t bytes)
{
    if (bytes == 0 || bytes >= 8)
        return value;
    unsigned shift = 64 - 8 * bytes;
    return uint64_t(int64_t(value << shift) >> shift);
}

/// Value of one integer element under the length's read width and widening.
uint64_t readIntegerElement(const ArgumentReader& reader, uint64_t position, uint32_t elementSize,
                            LengthModifier length, bool isSigned)
{
    uint32_t bytes;
    switch (length)
    {
    case LengthModifier::hh:
        bytes = 1;
        break;
    case LengthModifier::h:
        bytes = elementSize < 2 ? elementSize : 2;
        break;
    case LengthModifier::None:
    case LengthModifier::L:
    case LengthModifier::hl:
        bytes = elementSize < 4 ? elementSize : 4;
        break;
    default:
        bytes = elementSize < 8 ? elementSize : 8;
        break;
    }
    if (length == LengthModifier::z)
        isSigned = false;
    else if (length == LengthModifier::t)
        isSigned = true;
    uint64_t value = reader.readUnsigned(position, bytes);
    return isSigned ? signExtend(value, bytes) : value;
}

/// Formats one integer, handing it over as the type its length names so that
/// the host format reads exactly the argument it was given.
int formatInteger(char* text, const char* hostFormat, LengthModifier length, uint64_t value)
{
    switch (length)
    {
    case LengthModifier::l:
        return c99_snprintf(text, ELEMENT_TEXT_SIZE, hostFormat, long(value));
    case LengthModifier::ll:
    case LengthModifier::z:
        return c99_snprintf(text, ELEMENT_TEXT_SIZE, hostFormat, (long long)(value));
    case LengthModifier::j:
        return c99_snprintf(text, ELEMENT_TEXT_SIZE, hostFormat, intmax_t(value));
    case LengthModifier::t:
        return c99_snprintf(text, ELEMENT_TEXT_SIZE, hostFormat, ptrdiff_t(value));
    default:
        return c99_snprintf(text, ELEMENT_TEXT_SIZE, hostFormat, int(value));
    }
}

/// Reads the integer of a "*" width or precision. The kernel side packs it as a
/// record like any other argument; a missing one reads as 0.
int32_t readStarArgument(ArgumentReader& reader)
{
    uint32_t elementSize, gap;
    reader.readHeader(elementSize, gap);
    uint64_t element = reader.m_position + gap;
    if (!reader.fits(element, elementSize))
    {
        reader.m_position = element;
        return 0;
    }
    uint32_t bytes = elementSize < 4 ? elementSize : 4;
    reader.m_position = element + elementSize;
    return int32_t(signExtend(reader.readUnsigned(element, bytes), bytes));
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

/// Reads a digit run into value; false when it passes the limit.
bool readNumber(const char*& format, int& value)
{
    value = 0;
    while (isDigit(*format))
    {
        value = value * 10 + (*format - '0');
        if (value > MAX_FORMAT_NUMBER)
            return false;
        ++format;
    }
    return true;
}

LengthModifier readLength(const char*& format)
{
    switch (format[0])
    {
    case 'h':
        if (format[1] == 'h')
        {
            format += 2;
            return LengthModifier::hh;
        }
        if (format[1] == 'l')
        {
            format += 2;
            return LengthModifier::hl;
        }
        ++format;
        return LengthModifier::h;
    case 'l':
        if (format[1] == 'l')
        {
            format += 2;
            return LengthModifier::ll;
        }
        ++format;
        return LengthModifier::l;
    case 'j':
        ++format;
        return LengthModifier::j;
    case 'z':
        ++format;
        return LengthModifier::z;
    case 't':
        ++format;
        return LengthModifier::t;
    case 'L':
        ++format;
        return LengthModifier::L;
    default:
        return LengthModifier::None;
    }
}

/// Whether the text of a conversion is at least as long as its precision, so
/// that a precision above the element limit can fail before formatting.
bool precisionIsMinimumLength(char conversion)
{
    return conversion != 'g' && conversion != 'G' &&
           classify(conversion) != ConversionClass::String &&
           classify(conversion) != ConversionClass::Character &&
           classify(conversion) != ConversionClass::Pointer;
}

/// Formats one conversion whose specification has been read. Returns false
/// on failure.
bool formatConversion(OutputAccumulator& out, ArgumentReader& reader, ConversionClass kind,
                      const char* hostFormat, LengthModifier length, unsigned vectorCount)
{
    char text[ELEMENT_TEXT_SIZE];
    auto appendFormatted = [&](int formattedLength)
    {
        if (formattedLength < 0 || formattedLength > MAX_ELEMENT_LENGTH)
            return false;
        out.append(text);
        return true;
    };

    uint32_t elementSize, gap;
    reader.readHeader(elementSize, gap);
    uint64_t element = reader.m_position + gap;

    switch (kind)
    {
    case ConversionClass::Nothing:
        reader.m_position = element;
        return true;

    case ConversionClass::String:
    {
        const char* string = "";
        if (reader.fits(element, elementSize))
        {
            // Only an 8-byte element is an address; anything else prints as
            // the empty string and is never followed.
            if (elementSize == 8)
            {
                uint64_t address = reader.readUnsigned(element, 8);
                string =
                    address != 0 ? reinterpret_cast<const char*>(uintptr_t(address)) : "(null)";
            }
            element += elementSize;
        }
        reader.m_position = element;
        return appendFormatted(c99_snprintf(text, ELEMENT_TEXT_SIZE, hostFormat, string));
    }

    case ConversionClass::Pointer:
    {
        void* pointer = nullptr;
        if (reader.fits(element, elementSize))
        {
            pointer = reinterpret_cast<void*>(
                uintptr_t(reader.readUnsigned(element, elementSize < 8 ? elementSize : 8)));
            element += elementSize;
        }
        reader.m_position = element;
        return appendFormatted(c99_snprintf(text, ELEMENT_TEXT_SIZE, hostFormat, pointer));
    }

    default:
        break;
    }

    double floating = 0.0;
    int character = 0;
    for (unsigned i = 0; i < vectorCount; ++i)
    {
        if (i != 0)
            out.append(',');
        bool fits = reader.fits(element, elementSize);
        int formattedLength = 0;
        switch (kind)
        {
        case ConversionClass::SignedInteger:
        case ConversionClass::UnsignedInteger:
        {
            uint64_t value = fits ? readIntegerElement(reader, element, elementSize, length,
                                                       kind == ConversionClass::SignedInteger)
                                  : 0;
            formattedLength = formatInteger(text, hostFormat, length, value);
            break;
        }
        case ConversionClass::Floating:
            if (fits)
            {
                if (elementSize == 8)
                    std::memcpy(&floating, reader.at(element), 8);
                else if (elementSize == 4)
                {
                    float single;
                    std::memcpy(&single, reader.at(element), 4);
                    floating = single;
                }
                else if (elementSize == 2)
                {
                    _Float16 half;
                    std::memcpy(&half, reader.at(element), 2);
                    floating = __gnu_h2f_ieee(half);
                }
            }
            formattedLength = c99_snprintf(text, ELEMENT_TEXT_SIZE, hostFormat, floating);
            break;
        case ConversionClass::Character:
            if (fits)
                character = static_cast<signed char>(*reader.at(element));
            formattedLength = c99_snprintf(text, ELEMENT_TEXT_SIZE, hostFormat, character);
            break;
        default:
            break;
        }
        if (fits)
            element += elementSize;
        if (!appendFormatted(formattedLength))
            return false;
    }
    // A three-element vector occupies the room of four.
    if (vectorCount == 3 && reader.fits(element, elementSize))
        element += elementSize;
    reader.m_position = element;
    return true;
}

} // namespace

int build_format_string(char* output, int size, unsigned flags, int width, int precision,
                        LengthModifier length, char conversion)
{
    char flagText[6];
    int flagCount = 0;
    static constexpr struct
    {
        unsigned bit;
        char character;
    } FLAG_ORDER[] = {{FORMAT_FLAG_MINUS, '-'},
                      {FORMAT_FLAG_PLUS, '+'},
                      {FORMAT_FLAG_SPACE, ' '},
                      {FORMAT_FLAG_HASH, '#'},
                      {FORMAT_FLAG_ZERO, '0'}};
    for (const auto& flag : FLAG_ORDER)
        if ((flags & flag.bit) != 0)
            flagText[flagCount++] = flag.character;
    flagText[flagCount] = '\0';

    char widthText[NUMBER_TEXT_SIZE] = "";
    if (width != 0)
    {
        int written = c99_snprintf(widthText, sizeof(widthText), "%d", width);
        if (written < 0 || written >= NUMBER_TEXT_SIZE)
            return -1;
    }
    char precisionText[NUMBER_TEXT_SIZE + 1] = "";
    if (precision >= 0)
    {
        int written = c99_snprintf(precisionText, sizeof(precisionText), ".%d", precision);
        if (written < 0 || written > NUMBER_TEXT_SIZE)
            return -1;
    }
    if (output == nullptr || size <= 0)
        return -1;
    int written = c99_snprintf(output, size_t(size), "%%%s%s%s%s%c", flagText, widthText,
                               precisionText, lengthText(length), conversion);
    return written < 0 || written >= size ? -1 : 0;
}

int printFormatCommon(OutputAccumulator& out, const char* format, const char* args)
{
    auto fail = [&out]
    {
        out.finalize();
        return -1;
    };
    if (format == nullptr)
        return fail();

    ArgumentReader reader(args);
    while (*format != '\0')
    {
        if (*format != '%')
        {
            out.append(*format++);
            continue;
        }
        ++format;

        unsigned flags = 0;
        for (;; ++format)
        {
            if (*format == '-')
                flags |= FORMAT_FLAG_MINUS;
            else if (*format == '+')
                flags |= FORMAT_FLAG_PLUS;
            else if (*format == ' ')
                flags |= FORMAT_FLAG_SPACE;
            else if (*format == '#')
                flags |= FORMAT_FLAG_HASH;
            else if (*format == '0')
                flags |= FORMAT_FLAG_ZERO;
            else
                break;
        }

        // 64 bits: the magnitude of a negative "*" width may not fit an int.
        int64_t width = 0;
        if (*format == '*')
        {
            ++format;
            int32_t value = readStarArgument(reader);
            if (value < 0)
            {
                flags |= FORMAT_FLAG_MINUS;
                width = -int64_t(value);
            }
            else
                width = value;
        }
        else
        {
            int digits;
            if (!readNumber(format, digits))
                return fail();
            width = digits;
        }

        int precision = -1;
        if (*format == '.')
        {
            ++format;
            if (*format == '*')
            {
                ++format;
                int32_t value = readStarArgument(reader);
                precision = value < 0 ? -1 : value;
            }
            else if (!readNumber(format, precision))
                return fail();
        }

        unsigned vectorCount = 1;
        if (*format == 'v')
        {
            ++format;
            if (isDigit(*format))
            {
                vectorCount = unsigned(*format++ - '0');
                if (isDigit(*format))
                    vectorCount = vectorCount * 10 + unsigned(*format++ - '0');
            }
        }

        LengthModifier length = readLength(format);
        char conversion = *format;
        if (conversion == '\0')
            break;
        ++format;

        ConversionClass kind = classify(conversion);
        if (kind == ConversionClass::Percent)
        {
            out.append('%');
            continue;
        }
        if (kind != ConversionClass::Nothing)
        {
            // Every conversion prints at least `width` characters, and most at
            // least `precision`: refuse before formatting rather than after.
            if (width > MAX_ELEMENT_LENGTH ||
                (precision > MAX_ELEMENT_LENGTH && precisionIsMinimumLength(conversion)))
                return fail();
            precision = std::min(precision, MAX_HOST_PRECISION);
        }

        // Only integers take a length into the host format; any other
        // conversion with a length would make the host read another type
        // than the one handed over.
        LengthModifier hostLength = LengthModifier::None;
        if (kind == ConversionClass::SignedInteger || kind == ConversionClass::UnsignedInteger)
            hostLength = length == LengthModifier::L ? LengthModifier::None : length;

        char hostFormat[HOST_FORMAT_SIZE] = {};
        if (build_format_string(hostFormat, HOST_FORMAT_SIZE, flags, int(width), precision,
                                hostLength, conversion) != 0)
            return fail();

        if (!formatConversion(out, reader, kind, hostFormat, length, vectorCount))
            return fail();
    }
    out.finalize();
    return out.output_count();
}

} // namespace Zemyx::OpenCL::DeviceBackend

using namespace Zemyx::OpenCL::DeviceBackend;

int __opencl_snprintf(char* dst, uint64_t capacity, const char* format, char* args)
{
    StringOutputAccumulator out(dst, capacity);
    return printFormatCommon(out, format, args);
}
