// A bare client socket for the connection tests: it connects from a chosen loopback address,
// sends exactly the bytes it is given, however incomplete, and reads the one answer the
// server gives, or sees the connection end without one.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "testing/http_client.hpp"

namespace orvane::service::testing {

class RawConnection {
 public:
  // From `source` (any 127.x.y.z address) to 127.0.0.1:`port`.
  RawConnection(const std::string& source, uint16_t port);
  ~RawConnection();
  RawConnection(RawConnection&& other) noexcept;
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
  RawConnection& operator=(RawConnection&&) = delete;

  bool connected() const { return fd_ >= 0; }
  bool send(std::string_view bytes);
  // Whether the server has sent something (or closed) within `wait`.
  bool readable(std::chrono::milliseconds wait);
  // The next whole answer; status 0 when the connection ended (or the safety bound passed)
  // without one. `ended` tells which.
  HttpReply read_reply(std::chrono::milliseconds safety = std::chrono::seconds(30));
  bool ended() const { return ended_; }

 private:
  bool socket_readable(std::chrono::milliseconds wait);
  int fd_ = -1;
  bool ended_ = false;
  std::string pending_;  // bytes read beyond the last answer
};

}  // namespace orvane::service::testing
