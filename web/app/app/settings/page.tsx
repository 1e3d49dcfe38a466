// `/app/settings`: the shell shows the settings from the window's path (Account, or the index of
// sections on a phone-sized window). Every other settings address is answered by this page when
// it has no page of its own, so the shell, not the page, decides what shows.
export default function Settings() {
  return null;
}
