#pragma once
#include <string>

#include <QString>

// Whether a file name matches one file mask such as "*.jpg", ignoring letter case. `*` stands for any run of
// characters (the empty one included), `?` for zero or one character; neither has an escape.
bool WildcardMatch(const QString& Name, const QString& Mask);
// The same for UTF-8 text.
bool WildcardMatch(const std::string& Name, const std::string& Mask);

// The case-sensitive match of two zero-terminated byte strings.
bool WildcardMatchChars(const char* Name, const char* Mask);
