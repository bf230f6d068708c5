# Sourced by the main job's scripts. vq: a value for the inside of a double-quoted V string, escaped as the V
# parser reads it: \\ \" \n \r \t (any other control character it takes as it stands).
vq() {
  local s=${1//\\/\\\\}
  s=${s//\"/\\\"}
  s=${s//$'\n'/\\n}
  s=${s//$'\r'/\\r}
  printf '%s' "${s//$'\t'/\\t}"
}
