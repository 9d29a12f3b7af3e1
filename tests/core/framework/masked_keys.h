// Key sequences of the masked edit tests, written as text: characters are typed, and
// "{back}", "{del}", "{left}", "{right}", "{home}", "{end}", "{all}" (select all) and "{undo}"
// (Alt+Backspace) stand for those keys.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace testkeys {

// c has a meaning only for Char; the named keys carry 0.
struct Key {
  enum Kind { Char, Back, Delete, Left, Right, Home, End, SelectAll, Undo } kind = Char;
  unsigned char c = 0;
};

// Turns a sequence into one Key for each keystroke, so the length of the result is also the number
// of texts a test records. A brace always starts a named key and therefore cannot be typed itself.
inline std::vector<Key> parse(const std::string& keys) {
  static const struct {
    const char* name;
    Key::Kind kind;
  } names[] = {{"back", Key::Back}, {"del", Key::Delete}, {"left", Key::Left},  {"right", Key::Right},
               {"home", Key::Home}, {"end", Key::End},    {"all", Key::SelectAll}, {"undo", Key::Undo}};
  std::vector<Key> out;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != '{') {
      // The cast keeps characters above 127 from turning negative when they are passed on as a
      // message parameter.
      out.push_back(Key{Key::Char, static_cast<unsigned char>(keys[i])});
      continue;
    }
    const std::size_t close = keys.find('}', i);
    // The name is what stands between the braces. In 5{del} the braces are at 1 and 5, so 5 - 1 -
    // 1 = 3 characters are taken from position 2.
    const std::string name = keys.substr(i + 1, close - i - 1);
    bool found = false;
    for (const auto& n : names) {
      if (name == n.name) {
        out.push_back(Key{n.kind, 0});
        found = true;
      }
    }
    // A misspelt name stops the test at once; skipping it would shift the recorded texts against
    // the expected ones.
    if (!found) throw std::invalid_argument("unknown key " + name);
    // The loop's own increment then steps past the closing brace.
    i = close;
  }
  return out;
}

// Key sequences typed into an empty numeric field (value 0, N(10, 2)) after it got the focus
// with the whole text selected: the text after each key and the caret at the end.
struct NumberSequence {
  const char* name;
  const char* picture;
  const char* keys;
  // One entry for each key, also for keys that only move the caret or are refused; those repeat
  // the text before them.
  std::vector<std::string> texts;
  // Counted from 0, with the separators and the sign included.
  int caret;
};

inline const std::vector<NumberSequence>& number_sequences() {
  // The caret explains most rows. In 1,234.50 it stands at 7 after the 5; the first Backspace
  // clears that decimal, the second passes the point and takes the 4, giving 123.00, and the third
  // gives 12.00 with the caret at 2. In -1,234.00 three steps left lead from 6 to 3, right behind
  // the separator, so Backspace takes the 1. With all six integer places filled, a further digit
  // or a sign changes nothing.
  static const std::vector<NumberSequence> cases = {
      {"digits grow the integer part", "999,999.99", "1234567",
       {"1.00", "12.00", "123.00", "1,234.00", "12,345.00", "123,456.00", "123,456.00"}, 7},
      {"decimals after the point, the last one gives way", "999,999.99", "1234.579",
       {"1.00", "12.00", "123.00", "1,234.00", "1,234.00", "1,234.50", "1,234.57", "1,234.59"}, 8},
      {"european separators", "@E 999,999.99", "1234,5",
       {"1,00", "12,00", "123,00", "1.234,00", "1.234,00", "1.234,50"}, 7},
      {"a zero typed first keeps the integer part zero", "999,999.99", "05", {"0.00", "5.00"}, 1},
      {"digits after a typed sign", "999,999.99", "-5", {"-0.00", "-5.00"}, 2},
      {"a sign where the picture has no room", "9.99", "5-", {"5.00", "5.00"}, 1},
      {"delete at a thousands separator takes the digit after it", "999,999.99", "1234{home}{right}{del}",
       {"1.00", "12.00", "123.00", "1,234.00", "1,234.00", "1,234.00", "134.00"}, 1},
      {"backspace behind a thousands separator takes the digit before it", "999,999.99",
       "1234{home}{right}{back}", {"1.00", "12.00", "123.00", "1,234.00", "1,234.00", "1,234.00", "234.00"}, 0},
      {"backspace over the decimal point takes the digit before it", "999,999.99", "1234.5{back}{back}{back}",
       {"1.00", "12.00", "123.00", "1,234.00", "1,234.00", "1,234.50", "1,234.00", "123.00", "12.00"}, 2},
      {"digits typed after backspace over the point go before it", "999,999.99", "1234.5{back}{back}7",
       {"1.00", "12.00", "123.00", "1,234.00", "1,234.00", "1,234.50", "1,234.00", "123.00", "1,237.00"}, 5},
      {"backspace in a negative amount over its separator", "999,999.99", "-1234{left}{left}{left}{back}",
       {"-0.00", "-1.00", "-12.00", "-123.00", "-1,234.00", "-1,234.00", "-1,234.00", "-1,234.00", "-234.00"}, 1},
      {"a sign, a zero, the point and a decimal", "999,999.99", "-0.5",
       {"-0.00", "-0.00", "-0.00", "-0.50"}, 4},
      {"a sign, a zero and a digit", "999,999.99", "-05", {"-0.00", "-0.00", "-5.00"}, 2},
      {"a sign, a zero, the other separator key and a decimal", "999,999.99", "-0,5",
       {"-0.00", "-0.00", "-0.00", "-0.50"}, 4},
      {"a sign, the point and a decimal", "999,999.99", "-.5", {"-0.00", "-0.00", "-0.50"}, 4},
      {"a sign, digits, the point and a decimal", "999,999.99", "-12.5",
       {"-0.00", "-1.00", "-12.00", "-12.00", "-12.50"}, 5},
      {"a negative amount grows its thousands separator", "999,999.99", "-12345",
       {"-0.00", "-1.00", "-12.00", "-123.00", "-1,234.00", "-12,345.00"}, 7},
      {"the sign on a full field is refused and the amount kept", "999,999.99", "123456-1",
       {"1.00", "12.00", "123.00", "1,234.00", "12,345.00", "123,456.00", "123,456.00", "123,456.00"}, 7},
      {"european: a sign, a zero, the point and a decimal", "@E 999,999.99", "-0,5",
       {"-0,00", "-0,00", "-0,00", "-0,50"}, 4},
      {"delete at the decimal point takes the first decimal", "999.99", "1.57{home}{right}{del}",
       {"1.00", "1.00", "1.50", "1.57", "1.57", "1.57", "1.70"}, 1},
      {"undo swaps the last delete", "999,999.99", "1234{home}{del}{undo}{undo}",
       {"1.00", "12.00", "123.00", "1,234.00", "1,234.00", "234.00", "1,234.00", "234.00"}, 0},
  };
  return cases;
}

// Key sequences typed into an empty date field ("dd/mm/yy"): the text left and the box's
// subject ("" = no box).
struct DateSequence {
  const char* name;
  const char* keys;
  // What stays after the faulty part is cut, with the slash behind the last good part.
  const char* text;
  // Only the subject; date_box_text builds the whole box text from it.
  const char* message;
};

inline const std::vector<DateSequence>& date_sequences() {
  // Each part is checked once its digits are complete, and only what fails is cut. 0113 loses the
  // 13 and keeps 01/, while 290223 passes as day and month and fails at the year, which leaves
  // 29/02/. 000000 is refused only as a complete text, and then nothing is left.
  static const std::vector<DateSequence> cases = {
      {"day above 31", "45", "", "Tag"},
      {"month above 12", "0113", "01/", "Monat"},
      {"31 April", "3104", "31/", "Monat 4"},
      {"30 February", "3002", "30/", "Monat Februar"},
      {"29 February of a common year", "290223", "29/02/", "2023 ist kein Schaltjahr"},
      {"29 February of a leap year", "290224", "29/02/24", ""},
      {"a complete text that is no date", "000000", "", "Datum"},
      {"a good date", "150324", "15/03/24", ""},
  };
  return cases;
}

// Key sequences typed into an empty time field (picture "99:99"): how the text begins.
struct TimeSequence {
  const char* keys;
  // Only a beginning, because the field may show more behind it.
  const char* text;
};

inline const std::vector<TimeSequence>& time_sequences() {
  // Times beyond the day end at 24:00: both 29 and 2375 do, and 24 is filled up to it at once. A
  // lone 9 cannot start an hour and becomes 2, while valid times such as 0959 only gain their
  // colon.
  static const std::vector<TimeSequence> cases = {
      {"9", "2"}, {"1230", "12:30"}, {"2375", "24:00"}, {"29", "24:00"}, {"24", "24:00"}, {"0959", "09:59"},
  };
  return cases;
}

// The box the date check shows for a subject.
inline std::string date_box_text(const std::string& subject) {
  // The line breaks are single carriage returns, and the tests compare the text exactly, so a
  // change to the box's wording or breaks has to be made here too.
  return "Fehler: " + subject + "\r\rGeben Sie ein\rgültiges Datum ein!";
}

}  // namespace testkeys
