#pragma once
#include <string>

#include "piclib/SMLPicList.h"

// Reader of the semicolon-separated text configuration that earlier versions kept, into the picture list
// from which the XML configuration file is written. Paths in the file are taken as text: nothing named by
// them is opened.

// The legacy file names, in the order they are tried.
inline const TStrList SMLegacyFileNames = {"Slidemere.cfg", "TessiloPro.cfg", "Tessilo.cfg"};

// Reads the first of fileNames in folder that can be read into list, adding to what it holds. False, with
// the list unchanged, when none can be read.
bool ImportLegacyConfig(TSMPictureList& list, const std::string& folder, const TStrList& fileNames = SMLegacyFileNames);

// Reads the lines of a legacy file (LF or CR LF line ends) into list. The file's bytes are the Windows ANSI
// code page (Windows-1252) unless they are valid UTF-8; the list gets UTF-8.
void ImportLegacyText(TSMPictureList& list, const std::string& bytes);

// The file name of a legacy path without its folder and extension: legacy paths may use "\" or "/".
std::string LegacyFileTitle(const std::string& path);
