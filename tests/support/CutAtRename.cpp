/*
 * Runs a piece of work in a forked child and kills it just before its nth rename or removal, to
 * leave files as a process ended there would. The child installs a seccomp filter on itself and
 * sends the filter's listener descriptor to the parent over a socket pair, then starts the work.
 * From then on each stopped call waits in the kernel until the parent has traced it and either
 * lets it continue or kills the child. The child's exit status settles the result when it was not
 * killed.
 */
#include "tests/support/CutAtRename.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <stddef.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace tv::test {
namespace {

// Exit code of a child that could not install the filter or hand over its listener, so that it is
// not taken for a crash of the work.
constexpr int kNoListener = 121;

// Every rename, removal and flush of the child goes to the listener; every other call runs.
int StopCalls() {
  // A jump's first number is how many instructions to skip on a match, so it falls by one per line
  // to land on the last return: from SYS_rename 7 are skipped, from SYS_fdatasync 1. A call added
  // to the list shifts the counts above it. The architecture is tested first because call numbers
  // mean something only within one.
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_rename, 7, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat, 6, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 5, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_unlink, 4, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_unlinkat, 3, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fsync, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fdatasync, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
  };
  struct sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  // Without privileges the kernel refuses a filter unless this is set first.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
  return static_cast<int>(syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
}

// A path the stopped child passes at `address`, read from its memory.
std::string ChildText(pid_t child, std::uint64_t address) {
  std::string text;
  char chunk[256];
  // At most 16 chunks of 256 bytes, 4096 in all. A failed read ends the loop with the text
  // gathered so far.
  for (int read = 0; read < 16; ++read) {
    struct iovec local = {chunk, sizeof chunk};
    struct iovec remote = {reinterpret_cast<void*>(address + text.size()), sizeof chunk};
    const ssize_t got = process_vm_readv(child, &local, 1, &remote, 1, 0);
    if (got <= 0) break;
    const void* end = std::memchr(chunk, '\0', static_cast<std::size_t>(got));
    if (end) return text + std::string(chunk, static_cast<const char*>(end) - chunk);
    text.append(chunk, static_cast<std::size_t>(got));
  }
  return text;
}

// A descriptor number means something only in the child's own table, so the name is looked up
// through /proc. readlink writes no terminating zero, hence the explicit length.
std::string ChildFile(pid_t child, std::uint64_t fd) {
  char target[4096];
  const std::string link = "/proc/" + std::to_string(child) + "/fd/" + std::to_string(fd);
  const ssize_t length = readlink(link.c_str(), target, sizeof target);
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "?";
}

// The stopped call as a line of the trace.
std::string TraceLine(pid_t child, const struct seccomp_data& data) {
  switch (data.nr) {
    case SYS_rename: return "rename " + ChildText(child, data.args[0]) + " " + ChildText(child, data.args[1]);
    // The at-forms take a directory descriptor before each path, which moves the paths to
    // arguments 1 and 3. The paths are traced as passed, without that directory.
    case SYS_renameat:
    case SYS_renameat2: return "rename " + ChildText(child, data.args[1]) + " " + ChildText(child, data.args[3]);
    case SYS_unlink: return "unlink " + ChildText(child, data.args[0]);
    case SYS_unlinkat: return "unlink " + ChildText(child, data.args[1]);
    default: return "fsync " + ChildFile(child, data.args[0]);
  }
}

// Flushes match neither kind: they appear in the trace but do not count towards the nth call.
bool IsCall(CutCall call, int nr) {
  if (call == CutCall::kRename) return nr == SYS_rename || nr == SYS_renameat || nr == SYS_renameat2;
  return nr == SYS_unlink || nr == SYS_unlinkat;
}

bool SendDescriptor(int socket, int fd) {
  // A stream socket needs at least one byte of real data to carry a descriptor. The byte also
  // tells the receiver whether one is attached.
  char byte = fd >= 0 ? 1 : 0;
  struct iovec part = {&byte, 1};
  alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  struct msghdr message {};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  if (fd >= 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    struct cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &fd, sizeof(int));
  }
  return sendmsg(socket, &message, 0) == 1;
}

int ReceiveDescriptor(int socket) {
  char byte = 0;
  struct iovec part = {&byte, 1};
  alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  struct msghdr message {};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  if (recvmsg(socket, &message, 0) != 1 || byte != 1) return -1;
  struct cmsghdr* header = CMSG_FIRSTHDR(&message);
  if (!header || header->cmsg_type != SCM_RIGHTS) return -1;
  int fd = -1;
  // The kernel has made this a new descriptor of the receiving process, which has to close it.
  std::memcpy(&fd, CMSG_DATA(header), sizeof(int));
  return fd;
}

}  // namespace

Cut RunCutAtCall(CutCall cutCall, unsigned nth, const std::function<void()>& work, std::vector<std::string>* trace) {
  int sockets[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return Cut::kNotPossible;
  // Buffered output would otherwise be copied into the child and could be written twice.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return Cut::kNotPossible;
  if (child == 0) {
    close(sockets[0]);
    const int listener = StopCalls();
    const bool sent = SendDescriptor(sockets[1], listener);
    if (listener >= 0) close(listener);
    close(sockets[1]);
    if (!sent || listener < 0) _exit(kNoListener);
    work();
    // _exit skips the exit handlers and stream buffers inherited from the parent.
    _exit(0);
  }
  // With the parent's copy closed, a child that dies before sending ends the receive instead of
  // leaving it waiting.
  close(sockets[1]);
  const int listener = ReceiveDescriptor(sockets[0]);
  close(sockets[0]);
  Cut cut = Cut::kRanToEnd;
  if (listener < 0) {
    std::fprintf(stderr, "the calls cannot be stopped here: %s\n", std::strerror(errno));
    cut = Cut::kNotPossible;
  } else {
    unsigned calls = 0;
    for (;;) {
      struct pollfd wait = {listener, POLLIN, 0};
      const int ready = poll(&wait, 1, -1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0 || !(wait.revents & POLLIN)) break;  // the child is gone
      // The kernel requires this structure to be zeroed before each receive.
      struct seccomp_notif call {};
      if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &call) != 0) {
        // ENOENT means the stopped call went away before it was fetched, as when a signal ended
        // the child.
        if (errno == EINTR || errno == ENOENT) continue;
        break;
      }
      if (trace) trace->push_back(TraceLine(child, call.data));
      // The call is still waiting, so it has no effect. With kRename and nth 2, the work fsync,
      // rename, fsync, rename leaves four trace lines but only the first rename done. An nth of 0
      // matches no call, and the work runs to its end.
      if (IsCall(cutCall, call.data.nr) && ++calls == nth) {
        kill(child, SIGKILL);
        cut = Cut::kKilled;
        break;
      }
      struct seccomp_notif_resp answer {};
      answer.id = call.id;
      answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
      // A child killed meanwhile makes the answer fail; its end shows below.
      (void)ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &answer);
    }
    close(listener);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Only a child that was not cut is judged by its status: anything but exit code 0 is a crash,
  // save kNoListener.
  if (cut == Cut::kRanToEnd && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
    std::fprintf(stderr, "the child ended with status %d\n", status);
    cut = WIFEXITED(status) && WEXITSTATUS(status) == kNoListener ? Cut::kNotPossible : Cut::kCrashed;
  }
  return cut;
}

}  // namespace tv::test
