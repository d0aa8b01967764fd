# Sourced by the checks that run Velto on a fresh Debian root (check-fresh-machine,
# check-package-install): the one way such a root is made and removed. Needs root. What it says
# is led by the name of the script that sources it.

# debian_root SCRATCH ROOT [INCLUDE]: a minimal root at ROOT (debootstrap minbase, with the
# comma-separated packages INCLUDE) from this machine's own package sources, its apt sources
# copied in (debootstrap writes only the main suite: updates and security come from here too)
# with /etc/hosts. The root is a mount point of its own (the trust tests make a private mount
# namespace of it), with /proc and /dev mounted. debootstrap's log is SCRATCH/debootstrap.log;
# on a failure its end goes to standard error and the status is 1.
debian_root() {
  local scratch=$1 root=$2 include=${3:-} name=${0##*/} suite mirror
  suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [[ -n "$suite" ]] || { echo "$name: no VERSION_CODENAME in /etc/os-release" >&2; return 1; }
  mirror=$(apt-get indextargets --format '$(RELEASE) $(REPO_URI)' 'Identifier: Packages' |
             awk -v suite="$suite" '$1 == suite { print $2; exit }')
  [[ -n "$mirror" ]] || { echo "$name: no apt source names the suite $suite" >&2; return 1; }
  echo "$name: making a minimal $suite root from $mirror"
  if ! debootstrap --variant=minbase ${include:+--include="$include"} "$suite" "$root" \
      "$mirror" >"$scratch/debootstrap.log" 2>&1; then
    tail -n 30 "$scratch/debootstrap.log" >&2
    echo "$name: debootstrap failed" >&2
    return 1
  fi
  rm -f "$root/etc/apt/sources.list"
  local source
  for source in /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
    /etc/apt/sources.list.d/*.sources; do
    if [[ -f "$source" ]]; then cp "$source" "$root$source" || return 1; fi
  done
  cp /etc/hosts "$root/etc/hosts" &&
    mount --bind "$root" "$root" &&
    mount -t proc proc "$root/proc" &&
    mount --rbind /dev "$root/dev" &&
    mount --make-rslave "$root/dev"
}

# debian_root_remove SCRATCH ROOT: unmounts all under ROOT and removes SCRATCH, which holds it.
# Lazy unmounts detach at once, so that the removal cannot reach the host's /dev through them;
# while anything is still mounted there, SCRATCH is left and named.
debian_root_remove() {
  umount -R -l "$2" 2>/dev/null || true
  if grep -qF " $2" /proc/self/mounts; then
    echo "${0##*/}: left $1: something is still mounted in it" >&2
  else
    rm -rf --one-file-system "$1"
  fi
}
