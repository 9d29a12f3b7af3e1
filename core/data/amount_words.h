#pragma once
// Amounts written out in upper-case Spanish words, for the amount line of cheques and receipts.

#include <string>

// The amount in words with the cents as a fraction ("UN MIL DOSCIENTOS TREINTA Y CUATRO CON
// 50/100"), laid out as the first line of `width` characters: words break only at their marked
// syllables, and a broken line ends in "-" and is filled with "/". Amounts outside
// data::amount_in_words_range give "" (a cheque must never carry garbled words).
std::string MONEX(double amount, int width);

namespace data {

// Whether MONEX can write the amount: from 0.00 to 999 999 999 999.99 (rounded to cents).
bool amount_in_words_range(double amount);

// The sentence before layout: words with the hyphens that mark where a line may break.
std::string amount_sentence(double amount);

}  // namespace data
