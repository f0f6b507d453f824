#!/usr/bin/env bash
# The lock's password check against a real /etc/shadow through pam_unix, with the service file
# the package installs, in a throw-away copy of the Debian 13 root (tools/in-debian13.sh): test
# users made there with known passwords, the probe run as one of them. The host's users and PAM
# configuration are never touched.
#   pam_unix_test.sh SOURCE_DIR CHECK_PROBE
set -euo pipefail

source_dir=$1
probe=$(realpath "$2")

inside='
set -euo pipefail
probe=$1 service_file=$2
install -m 0644 "$service_file" /etc/pam.d/vorlane
useradd --create-home --shell /bin/bash locktest
useradd --create-home --shell /bin/bash other
right=$(printf "right horse b\xc3\xa4ttery")
printf "%s\n" "locktest:$right" "other:other-secret" | chpasswd
fails=0
fail() { echo "FAILED: $*" >&2; fails=$((fails + 1)); }

# The set-up first: each user has a password hash of its own in /etc/shadow.
for user in locktest other; do
  hash=$(getent shadow "$user" | cut -d: -f2)
  case $hash in
    "$"*) ;;
    *) echo "set-up: $user has no password hash" >&2; exit 1 ;;
  esac
done

check() {  # check EXPECTED PASSWORD [SERVICE]: the probe run as locktest
  local expected=$1 password=$2 got
  got=$(printf "%s\n" "$password" | runuser -u locktest -- "$probe" ${3:-} 2>&1) || true
  if [ "$got" = "$expected" ]; then
    echo "ok: $expected for ${4:-a password}"
  else
    fail "expected $expected for ${4:-a password}, got: $got"
  fi
}

check Accepted "$right" "" "the right password"
check Refused "$(printf "right horse b\xc3\xa4tterY")" "" "a password one letter off"
check Refused "right horse battery" "" "the password without its umlaut"
check Refused "" "" "nothing typed"
check Refused "other-secret" "" "another user'"'"'s password"
check Refused "$(head -c 3000 /dev/zero | tr "\0" x)" "" "3000 characters"

# The account stack counts: an account that has expired may not come in, even with the right
# password; one whose password has merely expired may (the session is already the user'"'"'s).
chage -E 0 locktest
check Refused "$right" "" "the right password of an expired account"
chage -E -1 -d 0 locktest
check Accepted "$right" "" "the right, expired password"
chage -d "$(date +%Y-%m-%d)" locktest
usermod -L locktest
check Refused "$right" "" "the right password of a locked account"
usermod -U locktest

# Without the service file PAM falls back to Debian'"'"'s "other", which checks the same way.
rm /etc/pam.d/vorlane
check Accepted "$right" "" "the right password, no service file"
check Refused "wrong" "" "a wrong password, no service file"
exit $((fails > 0))
'
exec "$source_dir/tools/in-debian13.sh" --bind "$probe" --bind "$source_dir/resources/vorlane.pam" \
    -- bash -c "$inside" pam-unix-test "$probe" "$source_dir/resources/vorlane.pam"
