#pragma once
// The queues through which the suite's telephone-exchange and data-exchange modules reach their
// servers, tables shared with the programs that send them: C_MSGS for the exchange (its sender
// marks a row sent, with the channel and when), C2_MSGS for the data-exchange server. Nothing in
// this program queues or asks; the functions serve those modules.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/xbase/value.h"

namespace shell {

// A message for the telephone exchange.
struct CentralMessage {
  std::string name;               // NOMBRE, the guest
  std::string room;               // ROOM
  std::string wake_time = " ";    // WAKETIME
  std::string wake_length = "1";  // WAKELENG: one character; blank or any other length is "1"
  std::string type;               // TIPO, the kind of message
  std::string national = " 5";    // NAC_INT
};

// Queues the message in C_MSGS to be sent, stamped with the session clock; the new row's record
// number.
std::uint32_t CENTRAL_DATA(xb::ObjectRef owner, const CentralMessage& message);

// A message for the data-exchange server.
struct QovMessage {
  std::string surname;         // APELLIDO1
  std::string room;            // ROOM
  std::string type;            // TIPO
  xb::Date wake_date;          // F_WAKE
  std::string wake_time;       // H_WAKE
  std::string wake_indicator;  // I_WAKE
};

// Queues the message in C2_MSGS as CENTRAL_DATA does; the new row's record number.
std::uint32_t QOV_DATA(xb::ObjectRef owner, const QovMessage& message);

// The last message sent on a pair of exchange channels.
struct LastCentral {
  int which = -1;                            // 1 or 2: that channel of the pair; -1: neither sent one
  xb::Date sent;                             // F_ENVIO
  std::string time = std::string(10, ' ');   // H_ENVIO
};

// Mode 1 asks channels 1 and 2, mode 2 channels 3 and 4: the channel whose first sent row in
// order C_MSGS3 (a channel's newest first) is the later (date, then time; the first of the pair
// when both are equal). Nothing for another mode.
std::optional<LastCentral> LAST_CENTRAL(xb::ObjectRef owner, int mode);

}  // namespace shell
