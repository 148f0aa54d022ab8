# Shared by the sample doors (each one starts with ". ./caller.sh"): a line from the caller,
# on a terminal or on the caller's socket.
# A terminal echoes the keys and edits the line itself. On a socket (gatewell-loop puts it on
# standard input and output and names it in GATEWELL_SOCKET) nothing does that: each key is
# read and echoed here, Backspace erases, CR, LF, CR LF or CR NUL ends the line, and telnet
# commands (a BBS that passes the caller's own connection) are skipped.

# caller_line NAME: reads a line into the variable NAME; fails when the caller is gone.
caller_line() {
  if [ -z "${GATEWELL_SOCKET:-}" ]; then
    IFS= read -r "$1"
    return
  fi
  _line=
  _telnet=
  while :; do
    _key=$(dd bs=1 count=1 2>/dev/null | od -An -tu1 | tr -d ' ')
    [ -n "$_key" ] || return 1
    case $_telnet in
      iac)
        case $_key in 250) _telnet=sub ;; 251 | 252 | 253 | 254) _telnet=option ;; *) _telnet= ;; esac
        continue ;;
      option) _telnet=; continue ;;
      sub) [ "$_key" = 255 ] && _telnet=subiac; continue ;;
      subiac) if [ "$_key" = 240 ]; then _telnet=; else _telnet=sub; fi; continue ;;
    esac
    case $_key in
      255) _telnet=iac ;;
      13) _caller_cr=1; break ;;
      10 | 0)
        if [ -n "${_caller_cr:-}" ]; then _caller_cr=; continue; fi
        break ;;
      8 | 127)
        if [ -n "$_line" ]; then _line=${_line%?}; printf '\b \b'; fi ;;
      *)
        if [ "$_key" -ge 32 ] && [ "$_key" -lt 127 ]; then
          _char=$(printf "\\$(printf '%03o' "$_key")")
          _line=$_line$_char
          printf '%s' "$_char"
        fi ;;
    esac
    _caller_cr=
  done
  printf '\r\n'
  eval "$1=\$_line"
}
