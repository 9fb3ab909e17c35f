"""The resident memory of a process, for the benchmarks that watch the service's memory."""


def rss_mb(pid):
    """VmRSS of the process in MB; 0 when it cannot be read."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return 0.0
