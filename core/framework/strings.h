// The framework's string and number helpers.
#pragma once

#include <string>

#include "platform/xbase/value.h"

namespace fw {

// The number of a text written with "." for thousands and "," for decimals ("1.234,50").
double VAL2(const std::string& cText);
// The number's text with its leading blanks as zeros, a minus sign kept in front.
std::string STRZERO(const xb::Value& n, int nLen = -1, int nDec = -1);
// The number's text (its default width and decimals) with every blank as "0": its last nLen
// characters.
std::string STRZEROO(const xb::Value& n, int nLen);
// Keeps only / removes the characters of the first argument.
std::string CHARONLY(const std::string& cKeep, const std::string& cText);
std::string CHARREM(const std::string& cDrop, const std::string& cText);
// The first row (from 1) of aRows whose element nCol (from 1) equals xValue ("=" of the
// runtime); 0 when none.
int N_ASCAN(const xb::Value& aRows, const xb::Value& xValue, int nCol);
// Writes cAdd into cBuf at nPos (from 1), growing the buffer by nGrow blanks at a time when it
// would not fit, and moves nPos past it.
void APPENDBUFFER(std::string& cBuf, const std::string& cAdd, int& nPos, int nGrow);
// The part after the last "\".
std::string GETFILENAME(const std::string& cPath);

}  // namespace fw
