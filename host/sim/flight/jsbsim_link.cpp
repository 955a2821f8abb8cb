#include "host/sim/flight/jsbsim_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace panelhost {
namespace {

constexpr std::string_view kPrompt = "JSBSim> ";
// How long one reply may take before the flight is given up: JSBSim's own
// work is some microseconds a frame, so this is a program that hangs.
constexpr int kReplyTimeoutMs = 5000;
// How long JSBSim may take to load the aircraft and listen.
constexpr auto kStartTimeout = std::chrono::seconds(10);

// Writes a whole text to a descriptor, in the child before exec (no
// allocation, no stdio).
bool write_all(int fd, const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, text, size);
    if (n <= 0) return false;
    text += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool write_proc(const char* path, const char* text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = write_all(fd, text, std::strlen(text));
  close(fd);
  return ok;
}

// A network namespace of the child's own, with its loopback up: as root a
// namespace alone; otherwise inside a user namespace of its own that maps
// the user to itself.
bool enter_private_network(uid_t uid, gid_t gid) {
  if (unshare(CLONE_NEWNET) != 0) {
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
    char map[64];
    std::snprintf(map, sizeof map, "%u %u 1\n", static_cast<unsigned>(uid),
                  static_cast<unsigned>(uid));
    if (!write_proc("/proc/self/uid_map", map)) return false;
    write_proc("/proc/self/setgroups", "deny\n");
    std::snprintf(map, sizeof map, "%u %u 1\n", static_cast<unsigned>(gid),
                  static_cast<unsigned>(gid));
    if (!write_proc("/proc/self/gid_map", map)) return false;
  }
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = ioctl(s, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
  up = up && ioctl(s, SIOCSIFFLAGS, &request) == 0;
  close(s);
  return up;
}

// Passes a descriptor (or none, fd < 0) with a one-byte note over a Unix
// socket.
void send_descriptor(int channel, int fd, char note) {
  msghdr message{};
  iovec part{&note, 1};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  if (fd >= 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
  }
  while (sendmsg(channel, &message, 0) < 0 && errno == EINTR) {
  }
}

// The note and the descriptor the child passed; fd -1 for none. False when
// the child sent nothing in time.
bool receive_descriptor(int channel, char& note, int& fd) {
  fd = -1;
  pollfd wait{channel, POLLIN, 0};
  if (poll(&wait, 1, kReplyTimeoutMs) <= 0) return false;
  msghdr message{};
  iovec part{&note, 1};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  if (recvmsg(channel, &message, MSG_CMSG_CLOEXEC) != 1) return false;
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
       header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
      std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
    }
  }
  return true;
}

// A port free on this machine's loopback at this moment.
int free_port() {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = -1;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  close(s);
  return port;
}

void quick_ack(int s) {
  const int on = 1;
  setsockopt(s, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

}  // namespace

JsbsimLink::~JsbsimLink() { stop(); }

void JsbsimLink::stop() {
  if (socket_ >= 0) close(socket_);
  socket_ = -1;
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
}

bool JsbsimLink::fail(std::string why) {
  why_ = std::move(why);
  stop();
  return false;
}

bool JsbsimLink::start(const std::string& program, const std::string& aircraft_dir,
                       const std::string& name, int rate_hz, std::string& why) {
  namespace fs = std::filesystem;
  stop();
  const int port = free_port();
  if (port <= 0) return (why = "no free port for JSBSim's socket", false);
  port_ = port;

  // JSBSim reads the aircraft from a root folder of its own: a private copy
  // of ours, with the command socket added, removed again once it is loaded.
  std::string root_template = (fs::temp_directory_path() / "panelhost-flight-XXXXXX").string();
  if (mkdtemp(root_template.data()) == nullptr) {
    return (why = "cannot make a folder for JSBSim: " + std::string(std::strerror(errno)), false);
  }
  const fs::path root = root_template;
  struct RemoveRoot {
    fs::path path;
    ~RemoveRoot() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } remove_root{root};
  std::error_code ec;
  fs::create_directories(root / "aircraft" / name, ec);
  std::ifstream definition(fs::path(aircraft_dir) / (name + ".xml"));
  std::stringstream text;
  text << definition.rdbuf();
  std::string xml = text.str();
  const std::size_t end = xml.rfind("</fdm_config>");
  if (!definition || end == std::string::npos) {
    return (why = "cannot read the aircraft definition " + aircraft_dir + "/" + name + ".xml",
            false);
  }
  xml.insert(end, "  <input port=\"" + std::to_string(port) + "\" action=\"BLOCKING_INPUT\"/>\n");
  std::ofstream(root / "aircraft" / name / (name + ".xml")) << xml;
  fs::copy_file(fs::path(aircraft_dir) / "reset00.xml", root / "aircraft" / name / "reset00.xml",
                ec);
  if (ec) return (why = "cannot read " + aircraft_dir + "/reset00.xml", false);

  const std::string root_arg = "--root=" + root.string();
  const std::string aircraft_arg = "--aircraft=" + name;
  const std::string rate_arg = "--simulation-rate=" + std::to_string(rate_hz);
  const char* argv[] = {program.c_str(),      root_arg.c_str(), aircraft_arg.c_str(),
                        "--initfile=reset00", rate_arg.c_str(), "--suspend",
                        "--nohighlight",      nullptr};

  int channel[2];
  if (socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, channel) != 0) {
    return (why = "cannot make a socket pair", false);
  }
  const pid_t parent = getpid();
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  const pid_t pid = fork();
  if (pid < 0) {
    close(channel[0]);
    close(channel[1]);
    return (why = "cannot start JSBSim: " + std::string(std::strerror(errno)), false);
  }
  if (pid == 0) {
    // The child: it dies with panelhost, whatever way panelhost ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    close(channel[0]);
    const bool isolated = enter_private_network(uid, gid);
    // A socket made here belongs to this namespace: panelhost connects it
    // from outside, and nobody else can reach the namespace at all.
    const int s = isolated ? socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
    send_descriptor(channel[1], s, s >= 0 ? 'P' : 'L');
    if (s >= 0) close(s);
    close(channel[1]);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
    }
    execv(program.c_str(), const_cast<char* const*>(argv));
    _exit(127);
  }
  pid_ = pid;
  close(channel[1]);
  char note = 0;
  int fd = -1;
  const bool passed = receive_descriptor(channel[0], note, fd);
  close(channel[0]);
  if (!passed) return fail("JSBSim's process did not start");
  private_network_ = note == 'P' && fd >= 0;

  // JSBSim listens once it has loaded the aircraft; until then the
  // connection is refused, and is tried again.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  bool connected = false;
  while (!connected) {
    if (fd < 0) fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) break;
    connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (connected) break;
    if (!private_network_) {
      close(fd);
      fd = -1;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      if (fd >= 0) close(fd);
      return fail(WIFEXITED(status) && WEXITSTATUS(status) == 127
                      ? "JSBSim could not be run (" + program + ")"
                      : "JSBSim ended while loading the aircraft (status " +
                            std::to_string(status) + ")");
    }
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!connected) {
    if (fd >= 0) close(fd);
    return fail("JSBSim did not open its socket");
  }
  socket_ = fd;
  const int on = 1;
  setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // Its greeting, then the aircraft loaded and waiting.
  if (!read_replies(1, {})) {
    why = why_;
    return false;
  }
  return true;
}

bool JsbsimLink::check_properties(std::span<const std::string_view> properties, std::string& why) {
  for (std::string_view property : properties) {
    const std::string message = "get " + std::string(property) + "\n";
    double value = 0;
    if (!exchange(message, 1, std::span<double>(&value, 1))) {
      why = "JSBSim does not know the property " + std::string(property) + ": " + why_;
      return false;
    }
  }
  return true;
}

bool JsbsimLink::exchange(std::string_view message, int commands, std::span<double> values) {
  if (socket_ < 0) return false;
  // One write: JSBSim reads a frame's message in one go, and a line split
  // across two reads would be lost.
  std::size_t sent = 0;
  while (sent < message.size()) {
    const ssize_t n = send(socket_, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("JSBSim's socket closed");
    sent += static_cast<std::size_t>(n);
  }
  return read_replies(commands, values);
}

// Gathers replies until `commands` prompts arrived, then reads each reply
// to a `get` ("name = value") into the next of `values`. Anything else than
// the replies a message's lines give ("Unknown property", "Not a leaf
// property": JSBSim then drops the rest of the message) fails the link.
bool JsbsimLink::read_replies(int commands, std::span<double> values) {
  std::size_t filled = 0;
  int prompts = 0;
  std::size_t scanned = 0;
  while (prompts < commands) {
    // JSBSim writes each reply and its prompt apart: acknowledge at once, or
    // delayed acknowledgement holds the prompt back for tens of milliseconds.
    quick_ack(socket_);
    pollfd wait{socket_, POLLIN, 0};
    int ready;
    while ((ready = poll(&wait, 1, kReplyTimeoutMs)) < 0 && errno == EINTR) {
    }
    if (ready <= 0) return fail("JSBSim stopped answering");
    if (received_size_ == received_.size()) return fail("JSBSim's reply is too long");
    const ssize_t n =
        recv(socket_, received_.data() + received_size_, received_.size() - received_size_, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("JSBSim ended");
    received_size_ += static_cast<std::size_t>(n);
    const std::string_view seen(received_.data(), received_size_);
    for (std::size_t at; (at = seen.find(kPrompt, scanned)) != std::string_view::npos;) {
      ++prompts;
      scanned = at + kPrompt.size();
      if (prompts == commands) break;
    }
  }
  // The replies, each before its prompt.
  const std::string_view all(received_.data(), scanned);
  std::size_t begin = 0;
  for (int i = 0; i < commands; ++i) {
    const std::size_t at = all.find(kPrompt, begin);
    std::string_view reply = all.substr(begin, at - begin);
    begin = at + kPrompt.size();
    while (!reply.empty() && (reply.front() == '\n' || reply.front() == '\r'))
      reply.remove_prefix(1);
    if (reply.starts_with("Unknown") || reply.starts_with("Not a leaf") ||
        reply.starts_with("Must be in HOLD") || reply.starts_with("Badly formed") ||
        reply.starts_with("No property")) {
      const std::size_t line_end = reply.find('\n');
      return fail(std::string(reply.substr(0, line_end)));
    }
    const std::size_t equals = reply.find(" = ");
    if (equals != std::string_view::npos && filled < values.size()) {
      // strtod stops at the newline; the reply is followed by its prompt.
      values[filled++] = std::strtod(reply.data() + equals + 3, nullptr);
    }
  }
  // What came after the last prompt waited for belongs to no message.
  const std::size_t rest = received_size_ - scanned;
  std::memmove(received_.data(), received_.data() + scanned, rest);
  received_size_ = rest;
  return true;
}

}  // namespace panelhost
