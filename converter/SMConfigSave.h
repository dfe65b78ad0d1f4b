#pragma once
#include <string>

// The configuration file the picture list writes for a data folder: folder/Slidemere/Slidemere.xml.
std::string ConfigFileInFolder(const std::string& folder);
