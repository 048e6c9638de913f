// FIT files as watches write them, built in memory for the tests, with the
// faults a test asks for.
#pragma once

#include "fit2kml/fit_reader.h"

#include <cmath>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wayfold::test {

// Base types, as a definition names them.
inline constexpr std::uint8_t kFitEnum = 0x00, kFitUint8 = 0x02, kFitUint16 = 0x84, kFitSint32 = 0x85,
                              kFitUint32 = 0x86, kFitString = 0x07, kFitByte = 0x0D;

struct TFitField {
    std::uint8_t Number;
    std::uint8_t Size;
    std::uint8_t BaseType;
};

// A field's value: a number in the field's size and the definition's byte
// order, or a text padded with NULs to the field's size.
struct TFitValue {
    template <std::integral T>
    TFitValue(T number) : Number(static_cast<std::uint64_t>(number))
    {
    }
    TFitValue(const char* text) : Text(text), IsText(true) {}
    std::uint64_t Number = 0;
    std::string Text;
    bool IsText = false;
};

// A position's semicircles, as a sint32's bits.
inline std::uint64_t Semicircles(double degrees)
{
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::llround(degrees * 2147483648.0 / 180.0)));
}
// An altitude as FIT stores it: (metres + 500) × 5.
inline std::uint64_t FitAltitude(double metres) { return static_cast<std::uint64_t>(std::llround((metres + 500) * 5)); }

// The messages of one file's data, in order.
class TFitMessages {
public:
    TFitMessages& Define(std::uint8_t local, std::uint16_t global, std::vector<TFitField> fields,
                         bool bigEndian = false, std::vector<std::uint8_t> developerSizes = {})
    {
        Definition& definition = definitions_[local & 0x0F];
        definition = {fields, bigEndian, developerSizes};
        bytes_ += static_cast<char>(0x40 | (developerSizes.empty() ? 0 : 0x20) | (local & 0x0F));
        bytes_ += '\0';
        bytes_ += static_cast<char>(bigEndian ? 1 : 0);
        Put(global, 2, bigEndian);
        bytes_ += static_cast<char>(fields.size());
        for (const TFitField& field : fields) {
            bytes_ += static_cast<char>(field.Number);
            bytes_ += static_cast<char>(field.Size);
            bytes_ += static_cast<char>(field.BaseType);
        }
        if (!developerSizes.empty()) {
            bytes_ += static_cast<char>(developerSizes.size());
            for (std::size_t i = 0; i < developerSizes.size(); ++i) {
                bytes_ += static_cast<char>(i);
                bytes_ += static_cast<char>(developerSizes[i]);
                bytes_ += '\0';
            }
        }
        return *this;
    }

    // Data of a local type, the values in its fields' order; the developer
    // fields' bytes are 0xAA.
    TFitMessages& Data(std::uint8_t local, const std::vector<TFitValue>& values)
    {
        bytes_ += static_cast<char>(local & 0x0F);
        return Values(local, values);
    }

    // Data under a compressed-timestamp header: local types 0 to 3, the time's low 5 bits.
    TFitMessages& Compressed(std::uint8_t local, std::uint8_t timeOffset, const std::vector<TFitValue>& values)
    {
        bytes_ += static_cast<char>(0x80 | (local & 3) << 5 | (timeOffset & 0x1F));
        return Values(local, values);
    }

    TFitMessages& Raw(const std::string& bytes)
    {
        bytes_ += bytes;
        return *this;
    }

    const std::string& Bytes() const { return bytes_; }

private:
    struct Definition {
        std::vector<TFitField> Fields;
        bool BigEndian = false;
        std::vector<std::uint8_t> DeveloperSizes;
    };

    TFitMessages& Values(std::uint8_t local, const std::vector<TFitValue>& values)
    {
        const Definition& definition = definitions_[local & 0x0F];
        for (std::size_t i = 0; i < definition.Fields.size(); ++i) {
            const std::uint8_t size = definition.Fields[i].Size;
            const TFitValue value = i < values.size() ? values[i] : TFitValue(~std::uint64_t{0});
            if (value.IsText) {
                std::string text = value.Text;
                text.resize(size, '\0');
                bytes_ += text;
            } else {
                Put(value.Number, size, definition.BigEndian);
            }
        }
        for (const std::uint8_t size : definition.DeveloperSizes)
            bytes_.append(size, '\xAA');
        return *this;
    }

    void Put(std::uint64_t value, std::size_t size, bool bigEndian)
    {
        for (std::size_t i = 0; i < size; ++i) {
            const std::size_t shift = 8 * (bigEndian ? size - 1 - i : i);
            bytes_ += static_cast<char>(shift < 64 ? value >> shift & 0xFF : 0);
        }
    }

    std::string bytes_;
    Definition definitions_[16];
};

// How a file's header and CRC are written, and the faults asked for.
struct TFitFileShape {
    std::uint8_t HeaderSize = 14;
    bool HeaderCrc = true;                                // false: 0, "not computed"
    std::uint16_t HeaderCrcDelta = 0;                     // a wrong header CRC
    std::optional<std::uint32_t> DataSize = std::nullopt; // what the header says instead of the truth
    bool FileCrc = true;                                  // false: the file ends without its CRC
    std::uint16_t FileCrcDelta = 0;                       // a wrong file CRC
};

inline void PutLittle(std::string& out, std::uint64_t value, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        out += static_cast<char>(value >> 8 * i & 0xFF);
}

// One FIT file: header, the messages' data, CRC.
inline std::string FitFile(const TFitMessages& messages, const TFitFileShape& shape = {})
{
    std::string file;
    file += static_cast<char>(shape.HeaderSize);
    file += '\x20'; // protocol 2.0
    PutLittle(file, 2132, 2);
    PutLittle(file, shape.DataSize.value_or(static_cast<std::uint32_t>(messages.Bytes().size())), 4);
    file += ".FIT";
    if (shape.HeaderSize == 14)
        PutLittle(file, shape.HeaderCrc ? static_cast<std::uint16_t>(FitCrc(0, file) + shape.HeaderCrcDelta) : 0, 2);
    file += messages.Bytes();
    if (shape.FileCrc)
        PutLittle(file, static_cast<std::uint16_t>(FitCrc(0, file) + shape.FileCrcDelta), 2);
    return file;
}

// The messages of a record with a time, a position and an altitude, local type 0.
inline const std::vector<TFitField> kRecordFields{
    {253, 4, kFitUint32}, {0, 4, kFitSint32}, {1, 4, kFitSint32}, {2, 2, kFitUint16}};
inline const std::vector<TFitField> kEventFields{{253, 4, kFitUint32}, {0, 1, kFitEnum}, {1, 1, kFitEnum}};
inline const std::vector<TFitField> kLocationFields{
    {0, 32, kFitString}, {1, 4, kFitSint32}, {2, 4, kFitSint32}, {4, 2, kFitUint16}};

} // namespace wayfold::test
