#include "viewer/PlanetPictures.h"

#include "common/InputFile.h"
#include "platform/Exception.h"
#include "platform/FileStream.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <cstdio>

namespace {

// A file read the way a text-mode stream reads it on the system the list
// files come from: CR LF arrives as LF and byte 26 ends the text.
class TextModeReader final
{
public:
    explicit TextModeReader(const char* fileName) : file_(fileName) {}

    bool IsOpen() const { return file_.IsOpen(); }

    // The next character without taking it, EOF at the end of the text.
    int Peek()
    {
        if (!hasPending_) {
            pending_ = ReadTranslated();
            hasPending_ = true;
        }
        return pending_;
    }

    int Get()
    {
        const int c = Peek();
        hasPending_ = false;
        return c;
    }

private:
    static constexpr int kEndOfText = 26;

    int ReadTranslated()
    {
        if (ended_)
            return EOF;
        const int c = file_.Get();
        if (c == EOF || c == kEndOfText) {
            ended_ = true;
            return EOF;
        }
        if (c == '\r') {
            const int next = file_.Get();
            if (next == '\n')
                return '\n';
            file_.PutBack(next);
        }
        return c;
    }

    InputFile file_;
    int pending_ = EOF;
    bool hasPending_ = false;
    bool ended_ = false;
};

// Reads one name up to its separator. Once a read fails (nothing left to
// read, or a name too long for its buffer) every later name is empty.
std::string ReadName(TextModeReader& text, bool& failed)
{
    std::string name;
    if (failed)
        return name;
    bool extracted = false;
    for (;;) {
        const int c = text.Peek();
        if (c == EOF)
            break;
        if (c == '|') {
            text.Get();
            extracted = true;
            break;
        }
        if (name.size() == kPictureNameMax) {
            failed = true;
            break;
        }
        name.push_back(static_cast<char>(c));
        text.Get();
        extracted = true;
    }
    if (!extracted)
        failed = true;
    // The name is a zero-terminated text: a zero byte read into it ends it.
    if (const std::size_t zero = name.find('\0'); zero != std::string::npos)
        name.resize(zero);
    return name;
}

// The extension of the last path component, lower-cased; empty without a dot.
std::string LowerExtension(const std::string& fileName)
{
    const std::size_t slash = fileName.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || dot < start)
        return {};
    std::string extension = fileName.substr(dot + 1);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

struct Decoder
{
    const char* format; // Qt's name for the image format
    const char* kind;   // how the error message calls such a file
};

std::optional<Decoder> DecoderFor(const std::string& extension)
{
    if (extension == "bmp")
        return Decoder{"bmp", "Bitmap image"};
    if (extension == "jpg" || extension == "jpeg")
        return Decoder{"jpeg", "JPEG image"};
    return std::nullopt;
}

QByteArray ReadWholeFile(const std::string& fileName)
{
    platform::FileStream file(fileName);
    QByteArray bytes;
    constexpr qsizetype kChunk = 64 * 1024;
    for (;;) {
        const qsizetype had = bytes.size();
        bytes.resize(had + kChunk);
        const int64_t got = file.Read(bytes.data() + had, kChunk);
        bytes.resize(had + static_cast<qsizetype>(got));
        if (got < kChunk)
            return bytes;
    }
}

} // namespace

std::array<std::string, kPlanetTypeCount> ReadPictureNames(const char* fileName)
{
    std::array<std::string, kPlanetTypeCount> names;
    TextModeReader text(fileName);
    bool failed = !text.IsOpen();
    // The first character is a lead-in, like the "|" the catalogue files
    // start with; it is skipped whatever it is.
    text.Get();
    for (std::string& name : names)
        name = ReadName(text, failed);
    return names;
}

QImage LoadPictureFile(const std::string& fileName)
{
    const std::string extension = LowerExtension(fileName);
    const std::optional<Decoder> decoder = DecoderFor(extension);
    if (!decoder)
        throw platform::Exception("Unknown picture file extension (." + extension + ")");

    QByteArray bytes = ReadWholeFile(fileName);
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    // The extension alone picks the decoder: bytes of another format under
    // this name are damaged data, not a picture to guess at.
    QImageReader reader(&device, decoder->format);
    reader.setDecideFormatFromContent(false);
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull())
        throw platform::Exception(std::string(decoder->kind) + " " + fileName + " is not valid");
    return image;
}

void LoadPlanetPictures(const char* listFileName, PlanetPictureTable& pictures)
{
    pictures.fill(std::nullopt);
    const std::array<std::string, kPlanetTypeCount> names = ReadPictureNames(listFileName);
    for (std::size_t type = 0; type < kPlanetTypeCount; ++type) {
        pictures[type].emplace();
        *pictures[type] = LoadPictureFile(names[type]);
    }
}
