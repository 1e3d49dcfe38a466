export type { DefaultAction, DefaultActionId } from "./default-actions";
export {
  canRunAutomatically,
  defaultActionName,
  defaultActionOfLegacyMode,
  isDefaultActionId,
  kDefaultActionId,
  kDefaultActions,
} from "./default-actions";
