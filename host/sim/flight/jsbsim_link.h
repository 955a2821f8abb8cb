// JSBSim as a child process, stepped over its command socket in lock step
// with the panel: the program started with the aircraft suspended, then one
// message a frame (it waits for one before each frame), each answered before
// the next is sent. The socket lives in a network namespace of the child's
// own where the system allows one, so nothing but this process can reach it;
// elsewhere it listens on a random port (JSBSim listens on every address).
//
// The child is ended by its process id when the link goes, and by the kernel
// should this process die first (it is started with a parent-death signal).
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace panelhost {

class JsbsimLink {
 public:
  JsbsimLink() = default;
  ~JsbsimLink();
  JsbsimLink(const JsbsimLink&) = delete;
  JsbsimLink& operator=(const JsbsimLink&) = delete;

  // Starts `program` on the aircraft definition in `aircraft_dir` (its
  // <name>.xml and reset00.xml), at `rate_hz` frames a second, and connects.
  // False with the reason in `why`.
  bool start(const std::string& program, const std::string& aircraft_dir, const std::string& name,
             int rate_hz, std::string& why);
  // Whether the socket is in the child's own network namespace.
  bool private_network() const { return private_network_; }
  int port() const { return port_; }

  // Sends one message (lines ending in '\n', `commands` of them) and waits
  // for every reply; the replies' values land in `values`, one for each
  // `get` in order. False when JSBSim ended, stopped answering, or refused a
  // line; the link is then closed, with the reason in why().
  bool exchange(std::string_view message, int commands, std::span<double> values);
  // Whether each property is one JSBSim knows as a value; false naming the
  // first that is not.
  bool check_properties(std::span<const std::string_view> properties, std::string& why);
  bool open() const { return socket_ >= 0; }
  const std::string& why() const { return why_; }
  pid_t pid() const { return pid_; }

  // Ends the child (by its process id) and closes the socket.
  void stop();

 private:
  bool read_replies(int commands, std::span<double> values);
  bool fail(std::string why);

  pid_t pid_ = -1;
  int socket_ = -1;
  bool private_network_ = false;
  int port_ = -1;
  std::string why_;
  // Replies gathered until every prompt arrived: a tick's replies fit
  // easily; a longer answer stops the flight rather than grow the buffer.
  std::array<char, 32768> received_{};
  std::size_t received_size_ = 0;
};

}  // namespace panelhost
