// A pseudo-terminal for the tests of what the console does with a terminal:
// keys typed on its keyboard side wait on its terminal side, which is what
// the program reads.
#pragma once

#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <string_view>

namespace sylvanex::testing {

class PseudoTerminal {
 public:
  PseudoTerminal() { ::openpty(&keyboard_, &terminal_, nullptr, nullptr, nullptr); }
  ~PseudoTerminal() {
    if (keyboard_ >= 0) ::close(keyboard_);
    if (terminal_ >= 0) ::close(terminal_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool isOpen() const { return keyboard_ >= 0 && terminal_ >= 0; }
  int terminal() const { return terminal_; }
  // Types `keys` and gives the terminal a moment to take them.
  void type(std::string_view keys) {
    if (::write(keyboard_, keys.data(), keys.size()) > 0) ::usleep(20000);
  }
  // Bytes typed and not yet read.
  int pending() const {
    int n = 0;
    return ::ioctl(terminal_, FIONREAD, &n) == 0 ? n : 0;
  }
  void clear() { ::tcflush(terminal_, TCIFLUSH); }

 private:
  int keyboard_ = -1;
  int terminal_ = -1;
};

}  // namespace sylvanex::testing
