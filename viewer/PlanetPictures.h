#pragma once

#include <QImage>

#include <array>
#include <cstddef>
#include <optional>
#include <string>

// Planet types run from 0 to 7: City, Desert, Forest, Gas, Ocean, Snow, Swamp,
// Temperate.
inline constexpr std::size_t kPlanetTypeCount = 8;

// One picture slot per planet type. A slot stays absent until the loading
// reaches its type; from then on it holds a picture, which is null (empty)
// when its file could not be loaded.
using PlanetPictureTable = std::array<std::optional<QImage>, kPlanetTypeCount>;

// The longest picture file name planetpics.dat may give.
inline constexpr std::size_t kPictureNameMax = 254;

// The eight picture file names of a planetpics.dat, read as a text file: CR LF
// counts as LF and byte 26 ends the text. The first character is skipped, then
// each name runs up to its "|" (consumed), the end of the text or
// kPictureNameMax characters. A name longer than that keeps its first
// kPictureNameMax characters and leaves every later name empty, as does the
// end of the text or a file that cannot be opened.
std::array<std::string, kPlanetTypeCount> ReadPictureNames(const char* fileName);

// Decodes a picture file, the decoder chosen by the extension alone (the text
// after the last dot of the file name, any case): "bmp" for Windows bitmaps,
// "jpg" and "jpeg" for JPEG. Throws platform::Exception: "Unknown picture file
// extension (.ext)" when no decoder fits (ext empty without an extension),
// "Cannot open file <name>" when the file cannot be opened, and a message
// naming the file when its data cannot be decoded.
QImage LoadPictureFile(const std::string& fileName);

// Loads the pictures planetpics.dat names into the table, type by type. Every
// slot starts absent; each type reached gets an empty picture and then its
// decoded image. The first failure ends the loading: its slot keeps the empty
// picture, later slots stay absent, and the exception goes to the caller.
void LoadPlanetPictures(const char* listFileName, PlanetPictureTable& pictures);
