# Sourced by the benchmark scripts. start_private_bus DIR starts a session bus
# of its own (forked) on a configuration written into DIR that activates only
# the services of DIR/services, none: a notifier installed on the machine would
# otherwise start on it and be measured too. Sets DBUS_SESSION_BUS_ADDRESS and
# bus_pid.
start_private_bus() {
  mkdir -p "$1/services"
  cat > "$1/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$1/bus</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$1/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  local line
  line=$(dbus-daemon --config-file="$1/bus.conf" --fork --print-address=1 --print-pid=1)
  DBUS_SESSION_BUS_ADDRESS=$(echo "$line" | head -n1)
  export DBUS_SESSION_BUS_ADDRESS
  bus_pid=$(echo "$line" | sed -n 2p)
}
