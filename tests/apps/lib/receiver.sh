# Sourced by scripts that run inside a private network namespace (POSIX sh).
#   start_receiver LECTURE FOLDER OUTFILE RECEIVE-ARGUMENTS...
# starts "lecture receive" with its standard output in OUTFILE and returns once it has joined the
# group; $receiver is its process id, and its messages end up in FOLDER/receive-err.txt.
start_receiver() {
  _lecture=$1 _folder=$2 _out=$3
  shift 3
  rm -f "$_folder/receive.fifo"
  mkfifo "$_folder/receive.fifo"
  "$_lecture" receive "$@" >"$_out" 2>"$_folder/receive.fifo" &
  receiver=$!
  exec 3<"$_folder/receive.fifo"
  read -r _joined <&3 # the group is joined once this line is written
  echo "$_joined" >"$_folder/receive-err.txt"
  cat <&3 >>"$_folder/receive-err.txt" &
}

# Brings lo up and routes multicast to it; call first inside the namespace.
private_network_up() {
  ip link set lo up
  ip route add 224.0.0.0/4 dev lo
}
