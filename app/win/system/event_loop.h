#pragma once
// One turn of the event loop on request, for long work inside a handler: the messages waiting for
// this thread are dispatched as the main loop would, so the window repaints and other handlers run
// in the middle of the work. Work that turns the loop must expect anything a handler can do.

namespace vellumark::app {

class EventLoop {
 public:
  virtual ~EventLoop() = default;
  // Dispatches the waiting messages; false once the program is closing, and then the work should
  // stop and return to the main loop, which ends.
  virtual bool Turn() = 0;
};

class SystemEventLoop final : public EventLoop {
 public:
  bool Turn() override;
};

}  // namespace vellumark::app
