#pragma once
// The check every e-mail address passes before it is stored or used to send.

#include <string_view>

// True when the trimmed text contains "@" and ".", is longer than 4 characters and has no blank
// (nor any other control character: a CR or LF in an address would end the header or the SMTP
// command it goes into).
bool VALID_EMAIL(std::string_view text);
