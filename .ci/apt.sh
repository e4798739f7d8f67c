# Sourced by the CI scripts that install packages. apt_get <arguments> runs
# apt-get (through ${SUDO} when set) and waits while another apt or dpkg holds
# its lock, rather than failing at once: apt waits for dpkg's lock itself
# (DPkg::Lock::Timeout), but not for the lock of the package lists that
# "update" takes, so a run that failed on a held lock is tried again.
apt_get() {
  local errors status attempt
  errors="$(mktemp)"
  for attempt in $(seq 60); do
    status=0
    ${SUDO:-} apt-get -o DPkg::Lock::Timeout=600 "$@" 2> "${errors}" || status=$?
    cat "${errors}" >&2
    if [ "${status}" -eq 0 ] || ! grep -q 'Could not get lock' "${errors}"; then
      break
    fi
    echo "apt-get: waiting for the lock (attempt ${attempt} of 60)" >&2
    sleep 10
  done
  rm -f "${errors}"
  return "${status}"
}
