/*
 * Turns a store status into the short reason the console program prints after a colon, as in
 * "cannot open PATH: wrong password".
 */
#include "cli/messages.h"

namespace vellumark::cli {

std::string Why(store::Status status) {
  switch (status) {
    case store::Status::kOk:
      return "no error";
    case store::Status::kNotFound:
      return "not found";
    case store::Status::kAlreadyOpen:
      return "already open";
    case store::Status::kWrongPassword:
      return "wrong password";
    case store::Status::kDamaged:
      return "the file is damaged";
    case store::Status::kLocked:
      return "another program (is Vellumark open?) holds the tables for writing";
    case store::Status::kIoError:
      return "the system refused a read or write";
    case store::Status::kInvalidArgument:
      return "invalid argument";
    case store::Status::kNoCurrentTable:
      return "no table selected";
    case store::Status::kReadOnly:
      return "the table is open read-only";
    case store::Status::kExists:
      return "the file already exists";
    case store::Status::kOutOfMemory:
      return "out of memory";
    case store::Status::kCancelled:
      return "cancelled";
  }
  // Reached only by a status value outside the listed enumerators, since each listed one returns
  // inside the switch.
  return "unknown failure";
}

}  // namespace vellumark::cli
