#pragma once
// Where the words of a recognised line are joined with a space and where they are not:
// Chinese and Japanese scripts separate no words, every other script does.

#include <QString>

// Characters written without a space between them when they meet at a word boundary:
// Chinese and Japanese scripts and their punctuation, which separate no words.
bool IsCjkCharacter(char32_t character);

// Whether two neighbouring words of a line are separated by a space: always, except where
// the last character of `left` and the first of `right` are both CJK.
bool SpaceBetween(const QString& left, const QString& right);
